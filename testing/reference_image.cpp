/*
 * Compares a drawn picture with a stored PNG, or overwrites that PNG when the environment asks for
 * it. MatchesReference first settles update mode, then a reference that cannot be loaded, then a
 * size mismatch, and only then counts differing pixels with PixelAt and ColorsNear. It collects
 * the diff picture in the same pass and writes it only on failure.
 */
#include "testing/reference_image.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace pavoke::testing {

namespace {

bool Updating() {
  const char* value = std::getenv("PAVOKE_UPDATE_REFERENCES");
  // Only the exact value 1 switches to updating; "0", "true" or an empty value leave the
  // comparison on.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

::testing::AssertionResult MatchesReference(const PixelView& view,
                                            const std::filesystem::path& reference, int tolerance,
                                            double max_differing) {
  if (Updating()) {
    if (!WritePng(view, reference)) {
      return ::testing::AssertionFailure() << "cannot write " << reference.string();
    }
    return ::testing::AssertionSuccess() << "updated " << reference.string();
  }
  const std::filesystem::path actual = std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" /
                                       (reference.stem().string() + "-actual.png");
  int width = 0, height = 0, channels = 0;
  // The final 4 makes stb_image deliver RGBA whatever the file holds, so the loop below can step
  // four bytes a pixel. `channels` receives the file's own count and is not used.
  unsigned char* rgba = stbi_load(reference.string().c_str(), &width, &height, &channels, 4);
  if (rgba == nullptr) {
    WritePng(view, actual);
    return ::testing::AssertionFailure()
           << "no reference " << reference.string() << " (PAVOKE_UPDATE_REFERENCES=1 makes it); "
           << "picture in " << actual.string();
  }
  // The loop below uses one pair of coordinates for both pictures, so the sizes must agree before
  // it starts.
  if (width != view.width || height != view.height) {
    stbi_image_free(rgba);
    WritePng(view, actual);
    return ::testing::AssertionFailure()
           << "size " << view.width << "x" << view.height << ", reference " << width << "x"
           << height << "; picture in " << actual.string();
  }
  long differing = 0;
  // The reference faded to a quarter of its contrast, the differing pixels in pure red.
  std::vector<uint32_t> diff(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* r = rgba + (static_cast<size_t>(y) * width + x) * 4;
      const uint32_t want = 0xFF000000u | uint32_t(r[0]) << 16 | uint32_t(r[1]) << 8 | r[2];
      // Alpha is forced to 0xFF on both sides, which makes its difference zero and leaves the
      // three colour channels to decide.
      const bool differs = !ColorsNear(PixelAt(view, x, y) | 0xFF000000u, want, tolerance);
      differing += differs;
      // The sum of the channels runs from 0 to 765, and 765 / 12 is 63, so black becomes 192 and
      // white 255. Red then stands out against any picture.
      const uint32_t grey = 192 + (r[0] + r[1] + r[2]) / 12;
      diff[static_cast<size_t>(y) * width + x] =
          differs ? 0xFFFF0000u : 0xFF000000u | grey << 16 | grey << 8 | grey;
    }
  }
  stbi_image_free(rgba);
  const double fraction = static_cast<double>(differing) / (static_cast<double>(width) * height);
  // The limit itself still passes: for 100x50 pixels and 0.002, 10 differing pixels succeed and 11
  // fail.
  if (fraction <= max_differing) return ::testing::AssertionSuccess();
  WritePng(view, actual);
  const std::filesystem::path diff_file = std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" /
                                          (reference.stem().string() + "-diff.png");
  WritePng({diff.data(), width, height, static_cast<size_t>(width) * 4}, diff_file);
  return ::testing::AssertionFailure()
         << differing << " pixels (" << fraction * 100 << "%) differ from " << reference.string()
         << " by more than " << tolerance << "; picture in " << actual.string()
         << ", differences in red in " << diff_file.string();
}

}  // namespace pavoke::testing
