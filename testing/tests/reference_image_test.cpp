#include "testing/reference_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "testing/test_support.h"

namespace pavoke::testing {
namespace {

// A 10x10 opaque picture of distinct red, green and blue, so a channel mix-up shows.
std::vector<uint32_t> Picture() {
  std::vector<uint32_t> pixels(100);
  for (int i = 0; i < 100; ++i) pixels[i] = 0xFF000000u | uint32_t(i) << 16 | 0x8000u | (99 - i);
  return pixels;
}

PixelView View(const std::vector<uint32_t>& pixels, int width = 10, int height = 10) {
  return {pixels.data(), width, height, static_cast<size_t>(width) * 4};
}

TEST(ReferenceImage, MatchesItsOwnPngAndCountsPixelsBeyondTheTolerance) {
  if (std::getenv("PAVOKE_UPDATE_REFERENCES") != nullptr) GTEST_SKIP() << "writing references";
  TempDir dir;
  const auto reference = dir.path() / "ref.png";
  std::vector<uint32_t> pixels = Picture();
  ASSERT_TRUE(WritePng(View(pixels), reference));
  EXPECT_TRUE(MatchesReference(View(pixels), reference, 0, 0.0));
  // Two pixels of a hundred far off: within 2 %, not within 1 %.
  pixels[3] ^= 0x00FF0000u;
  pixels[77] ^= 0x000000FFu;
  EXPECT_TRUE(MatchesReference(View(pixels), reference, 8, 0.02));
  EXPECT_FALSE(MatchesReference(View(pixels), reference, 8, 0.01));
  // A small change within the tolerance is no difference.
  pixels = Picture();
  pixels[50] += 3;
  EXPECT_TRUE(MatchesReference(View(pixels), reference, 4, 0.0));
  EXPECT_FALSE(MatchesReference(View(pixels, 5, 20), reference, 255, 1.0)) << "another size";
  EXPECT_FALSE(MatchesReference(View(pixels), dir.path() / "missing.png", 255, 1.0));
}

}  // namespace
}  // namespace pavoke::testing
