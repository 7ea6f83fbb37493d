/*
 * Checks the bitmap's rules for allocation, row sizes, pixel ownership, subsets, reads and images,
 * then the comparison and range copy of the data holder. Each test builds its own objects, so the
 * order of the tests does not matter. Refused calls are checked beside accepted ones, and pointer
 * comparisons tell shared memory from copied memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "ui/qvRender/bitmap.h"
#include "ui/qvRender/data.h"

namespace qvr {
namespace {

TEST(Bitmap, FreshBitmapIsEmpty) {
  auto b = Bitmap::Make();
  EXPECT_EQ(b->width(), 0);
  EXPECT_EQ(b->height(), 0);
  EXPECT_TRUE(b->empty());
  EXPECT_TRUE(b->isNull());
  EXPECT_EQ(b->getPixels(), nullptr);
  EXPECT_EQ(b->computeByteSize(), 0u);
  EXPECT_EQ(b->asImage(), nullptr);
  // With no pixels there is nothing to freeze, so the call has no effect.
  b->setImmutable();
  EXPECT_FALSE(b->isImmutable());
}

TEST(Bitmap, N32AllocationIsTransparent) {
  auto b = Bitmap::Make();
  ASSERT_TRUE(b->tryAllocN32Pixels(4, 2, false));
  EXPECT_EQ(b->info(), (ImageInfo{4, 2, kBGRA_8888_ColorType, kPremul_AlphaType}));
  EXPECT_EQ(b->rowBytes(), 16u);
  EXPECT_EQ(b->computeByteSize(), 32u);
  // The last pixel reads as 0, so the allocation must come cleared.
  EXPECT_EQ(b->getColor(3, 1), 0u);
  b->eraseColor(0x80FF0000);
  // Alpha 0x80 is 128, and red becomes 255 x 128 / 255 = 128, or 0x80. getColor below undoes this
  // and gives 0xFF again.
  EXPECT_EQ(*b->getAddr32(0, 0), 0x80800000u);  // premultiplied in memory
  EXPECT_EQ(b->getColor(2, 1), 0x80FF0000u);
  EXPECT_NEAR(b->getAlphaf(0, 0), 128 / 255.0f, 1e-6);
  // One row of 16 bytes plus one pixel of 4 makes 20.
  EXPECT_EQ(b->getAddr(1, 1), static_cast<uint8_t*>(b->getPixels()) + 20);
}

TEST(Bitmap, RowBytesRules) {
  const ImageInfo info{3, 2, kBGRA_8888_ColorType, kPremul_AlphaType};
  // Three pixels of 4 bytes need 12. 0 picks that minimum and 16 adds padding; 10 is too short, 14
  // is not a multiple of 4, and the last is refused for its size. A refusal leaves the row size at
  // 0.
  const struct {
    size_t rowBytes;
    bool ok;
    size_t resultRow;
  } cases[] = {{0, true, 12},  {12, true, 12}, {16, true, 16},
               {10, false, 0}, {14, false, 0}, {size_t(1) << 31, false, 0}};
  for (const auto& c : cases) {
    auto b = Bitmap::Make();
    EXPECT_EQ(b->tryAllocPixels(info, c.rowBytes), c.ok) << c.rowBytes;
    EXPECT_EQ(b->rowBytes(), c.resultRow) << c.rowBytes;
    EXPECT_EQ(b->isNull(), !c.ok);
  }
  // Alpha types a colour type cannot carry are refused or corrected.
  auto b = Bitmap::Make();
  EXPECT_FALSE(b->setInfo({2, 2, kBGRA_8888_ColorType, kUnknown_AlphaType}, 0));
  EXPECT_TRUE(b->setInfo({2, 2, kGray_8_ColorType, kPremul_AlphaType}, 0));
  EXPECT_EQ(b->info().alphaType, kOpaque_AlphaType);
  EXPECT_FALSE(b->setInfo({2, 2, 24, kPremul_AlphaType}, 0));
}

TEST(Bitmap, ComputeByteSize) {
  // The size is rowBytes x (height - 1) plus the used part of the last row: 20 + 16 = 36. The last
  // case comes to 65536 x 32768 = 2^31, one more than a signed 32-bit integer holds, and is
  // reported as SIZE_MAX.
  const struct {
    ImageInfo info;
    size_t rowBytes, size;
  } cases[] = {
      {{4, 2, kBGRA_8888_ColorType, kPremul_AlphaType}, 20, 36},  // last row unpadded
      {{4, 0, kBGRA_8888_ColorType, kPremul_AlphaType}, 16, 0},
      {{3, 1, kAlpha_8_ColorType, kPremul_AlphaType}, 3, 3},
      {{16384, 32768, kBGRA_8888_ColorType, kPremul_AlphaType}, 65536, SIZE_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::ComputeByteSize(c.info, c.rowBytes), c.size) << c.info.width;
  }
}

TEST(Bitmap, InstallPixelsRunsTheCallbackOnce) {
  // Static, so that the lambda can count without a capture and still convert to a plain function
  // pointer. It is reset on the next line because it keeps its value if the test runs again in one
  // process.
  static int calls;
  calls = 0;
  auto release = [](void*, void*) { ++calls; };
  uint32_t px[4] = {0xFF0000FF, 0, 0, 0};
  {
    auto b = Bitmap::Make();
    ASSERT_TRUE(
        b->installPixels({2, 2, kBGRA_8888_ColorType, kPremul_AlphaType}, px, 8, release, nullptr));
    EXPECT_EQ(b->getColor(0, 0), 0xFF0000FFu);
    EXPECT_EQ(calls, 0);
  }
  // Leaving the scope destroys the bitmap, which releases the pixels.
  EXPECT_EQ(calls, 1);
  auto b = Bitmap::Make();
  // Two pixels need 8 bytes a row, so 4 fails; the callback still runs, so the caller must not
  // release the pixels again.
  EXPECT_FALSE(
      b->installPixels({2, 2, kBGRA_8888_ColorType, kPremul_AlphaType}, px, 4, release, nullptr));
  EXPECT_EQ(calls, 2);
  // Null pixels are accepted: the callback runs at once, and the bitmap keeps its size while
  // holding no memory.
  EXPECT_TRUE(b->installPixels({2, 2, kBGRA_8888_ColorType, kPremul_AlphaType}, nullptr, 8, release,
                               nullptr));
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(b->isNull());
  EXPECT_EQ(b->width(), 2);
}

TEST(Bitmap, ExtractSubsetClipsAndSharesPixels) {
  auto b = Bitmap::Make();
  ASSERT_TRUE(b->tryAllocN32Pixels(10, 10, false));
  auto sub = Bitmap::Make();
  // Right edge 20 is clipped to 10, leaving 10 - 6 = 4 columns and 5 - 2 = 3 rows. The row size
  // stays the parent's 10 x 4 = 40, since the subset points into the same memory.
  ASSERT_TRUE(b->extractSubset(sub, RECT{6, 2, 20, 5}));
  EXPECT_EQ(sub->width(), 4);
  EXPECT_EQ(sub->height(), 3);
  EXPECT_EQ(sub->rowBytes(), 40u);
  EXPECT_EQ(sub->getPixels(), b->getAddr(6, 2));
  *sub->getAddr32(0, 0) = 0xFFFFFFFF;
  EXPECT_EQ(b->getColor(6, 2), 0xFFFFFFFFu);
  // Starting at x = 10, just past the last column, leaves nothing to extract.
  EXPECT_FALSE(b->extractSubset(sub, RECT{10, 0, 20, 5}));
  EXPECT_FALSE(b->extractSubset(nullptr, RECT{0, 0, 2, 2}));
  EXPECT_FALSE(Bitmap::Make()->extractSubset(sub, RECT{0, 0, 2, 2}));
}

TEST(Bitmap, ReadPixelsAndImages) {
  auto b = Bitmap::Make();
  ASSERT_TRUE(b->tryAllocN32Pixels(3, 3, false));
  b->eraseColor(0xFF336699);
  uint8_t rgba[4 * 4] = {};
  // Reading from 2, 2 into 2 x 2 gets only the one pixel inside.
  ASSERT_TRUE(b->readPixels({2, 2, kRGBA_8888_ColorType, kPremul_AlphaType}, rgba, 8, 2, 2));
  // Bytes run red, green, blue, alpha, so 0 is red and 2 is blue. Byte 4 starts the second pixel,
  // which lies outside the source and keeps its 0.
  EXPECT_EQ(rgba[0], 0x33);
  EXPECT_EQ(rgba[2], 0x99);
  EXPECT_EQ(rgba[4], 0);
  EXPECT_FALSE(b->readPixels({2, 2, kRGBA_8888_ColorType, kPremul_AlphaType}, rgba, 8, 3, 0));
  // Taken while the bitmap can still change, this image gets its own pixels; the one taken after
  // setImmutable uses the bitmap's, as the address checks show.
  auto copy = b->asImage();
  ASSERT_TRUE(copy);
  b->setImmutable();
  auto shared = b->asImage();
  Pixmap pm;
  ASSERT_TRUE(shared->peekPixels(&pm));
  EXPECT_EQ(pm.addr(), b->getPixels());
  ASSERT_TRUE(copy->peekPixels(&pm));
  EXPECT_NE(pm.addr(), b->getPixels());
  EXPECT_EQ(copy->dimensions().width, 3);
}

TEST(Data, EqualsAndCopyRange) {
  static const char kBytes[] = "abcdef";
  // One holder wraps the static array and the other copies it, so the equality below compares
  // contents, not addresses.
  auto a = DataImpl_Sk::Make(detail::DataBytes::MakeWithProc(kBytes, 6, nullptr, nullptr));
  auto b = DataImpl_Sk::Make(detail::DataBytes::MakeWithCopy(kBytes, 6));
  EXPECT_EQ(DataImpl_Sk::Make(nullptr), nullptr);
  EXPECT_TRUE(a->equals(nullptr));
  EXPECT_TRUE(a->equals(b.get()));
  EXPECT_FALSE(DataImpl_Sk(nullptr).equals(nullptr));
  EXPECT_TRUE(DataImpl_Sk(nullptr).isEmpty());
  char buf[10] = {};
  // Ten bytes are asked for from offset 4 of 6, so only the last two are copied and counted.
  // Offset 6 is the end and gives 0.
  EXPECT_EQ(a->copyRange(4, 10, buf), 2u);
  EXPECT_EQ(std::memcmp(buf, "ef", 2), 0);
  EXPECT_EQ(a->copyRange(6, 1, buf), 0u);
  EXPECT_EQ(a->data(), kBytes);  // wrapped, not copied
}

}  // namespace
}  // namespace qvr
