/*
 * Checks the comparison of a picture with a reference PNG, both its verdict and the diff picture
 * it leaves on failure. Each test writes a generated picture as its own reference, alters chosen
 * pixels and compares again. The diff is decoded with stb_image, separately from the code under
 * test.
 */
#include "testing/reference_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_support.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace pavoke::testing {
namespace {

// The PNG's pixels as 0xAARRGGBB; empty when it cannot be read.
std::vector<uint32_t> ReadPngPixels(const std::filesystem::path& file) {
  int width = 0, height = 0, channels = 0;
  // The final 4 asks for four channels whatever the file holds, which the i * 4 step below relies
  // on.
  unsigned char* rgba = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
  if (rgba == nullptr) return {};
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char* p = rgba + i * 4;
    out[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  stbi_image_free(rgba);
  return out;
}

// A 10x10 opaque picture of distinct red, green and blue, so a channel mix-up shows.
std::vector<uint32_t> Picture() {
  std::vector<uint32_t> pixels(100);
  // Pixel 42 is 0xFF2A8039: red 42, green 128, blue 57. Red and blue sum to 99, so they are never
  // equal.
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
  // Red of pixel 3 went from 3 to 252, and blue here goes from 22 to 233. Two of 100 is exactly
  // the 0.02 allowed, so the limit itself passes.
  pixels[77] ^= 0x000000FFu;
  EXPECT_TRUE(MatchesReference(View(pixels), reference, 8, 0.02));
  EXPECT_FALSE(MatchesReference(View(pixels), reference, 8, 0.01));
  // A small change within the tolerance is no difference.
  pixels = Picture();
  // Blue goes from 49 to 52, without a carry into green.
  pixels[50] += 3;
  EXPECT_TRUE(MatchesReference(View(pixels), reference, 4, 0.0));
  // 5 x 20 is also 100 pixels, so the view stays inside the buffer, and these limits would accept
  // any colours: only the size can fail.
  EXPECT_FALSE(MatchesReference(View(pixels, 5, 20), reference, 255, 1.0)) << "another size";
  EXPECT_FALSE(MatchesReference(View(pixels), dir.path() / "missing.png", 255, 1.0));
}

TEST(ReferenceImage, AFailureWritesADiffWithTheDifferingPixelsInRed) {
  if (std::getenv("PAVOKE_UPDATE_REFERENCES") != nullptr) GTEST_SKIP() << "writing references";
  TempDir dir;
  const auto reference = dir.path() / "diffed.png";
  std::vector<uint32_t> pixels = Picture();
  ASSERT_TRUE(WritePng(View(pixels), reference));
  const auto diff = std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" / "diffed-diff.png";
  // A diff left by an earlier run must not satisfy the checks below.
  std::filesystem::remove(diff);
  pixels[42] ^= 0x00FF0000u;
  const ::testing::AssertionResult result = MatchesReference(View(pixels), reference, 8, 0.0);
  ASSERT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find(diff.string()), std::string::npos)
      << result.message();
  const std::vector<uint32_t> written = ReadPngPixels(diff);
  // An unreadable diff gives an empty vector, so this must stop the test before the loop indexes
  // it.
  ASSERT_EQ(written.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    const bool red = written[i] == 0xFFFF0000u;
    EXPECT_EQ(red, i == 42) << i;
  }
}

}  // namespace
}  // namespace pavoke::testing
