/*
 * Reads pixels out of a 32-bit buffer, compares colours channel by channel and saves the buffer as
 * a PNG. PixelNear ties these together: it checks the bounds, reads with PixelAt, judges with
 * ColorsNear and on a mismatch calls WritePng. The view only points at the pixels, so they must
 * stay alive during the call.
 */
#include "testing/pixel_probe.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace pavoke::testing {

// There is no bounds check here, so the caller must keep x and y inside the view. Rows are stepped
// by rowBytes, which may be more than width * 4.
uint32_t PixelAt(const PixelView& view, int x, int y) {
  const auto* p =
      static_cast<const uint8_t*>(view.pixels) + size_t(y) * view.rowBytes + size_t(x) * 4;
  // Memory holds B, G, R, A in that order: the bytes 10 20 30 FF read as 0xFF302010.
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

bool ColorsNear(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = int(a >> shift & 255) - int(b >> shift & 255);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

bool WritePng(const PixelView& view, const std::filesystem::path& file) {
  if (!view.pixels || view.width <= 0 || view.height <= 0) return false;
  std::vector<uint8_t> rgba(size_t(view.width) * view.height * 4);
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      const uint32_t c = PixelAt(view, x, y);
      const unsigned a = c >> 24;
      auto un = [a](unsigned v) {
        // Divides by alpha with rounding: v = 64 at a = 128 gives (16320 + 64) / 128 = 128. The
        // cap at 255 matters for a channel above its alpha, and a = 0 gives 0 instead of a
        // division by zero.
        return a ? static_cast<uint8_t>(std::min(255u, (v * 255 + a / 2) / a)) : 0;
      };
      uint8_t* o = &rgba[(size_t(y) * view.width + x) * 4];
      o[0] = un(c >> 16 & 255);
      o[1] = un(c >> 8 & 255);
      o[2] = un(c & 255);
      o[3] = static_cast<uint8_t>(a);
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  return stbi_write_png(file.string().c_str(), view.width, view.height, 4, rgba.data(),
                        view.width * 4) != 0;
}

::testing::AssertionResult PixelNear(const PixelView& view, int x, int y, uint32_t expected,
                                     int tolerance) {
  if (x < 0 || y < 0 || x >= view.width || y >= view.height) {
    return ::testing::AssertionFailure()
           << "pixel " << x << "," << y << " is outside " << view.width << "x" << view.height;
  }
  const uint32_t got = PixelAt(view, x, y);
  if (ColorsNear(got, expected, tolerance)) return ::testing::AssertionSuccess();
  // Counts up over the whole process, so several failed probes in one test get separate files.
  static std::atomic<int> dumps{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "pixels";
  for (char& c : name) {
    // Names of parameterized tests contain slashes, which would otherwise become folders in the
    // path.
    if (c == '/') c = '_';
  }
  const auto file = std::filesystem::path(PAVOKE_TEST_TMP) / "pixels" /
                    (name + "-" + std::to_string(dumps++) + ".png");
  char buf[64];
  std::snprintf(buf, sizeof buf, "0x%08X, expected 0x%08X", got, expected);
  auto failure = ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << buf
                                               << " (tolerance " << tolerance << ")";
  if (WritePng(view, file)) failure << "; picture in " << file.string();
  return failure;
}

}  // namespace pavoke::testing
