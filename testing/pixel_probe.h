// Pixel probes for drawing tests: read a pixel of a 32-bit BGRA buffer, compare colours
// within a tolerance, and write the buffer as a PNG when a probe fails so the failure shows
// its picture.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace pavoke::testing {

// Premultiplied BGRA pixels, as a canvas draws them.
struct PixelView {
  const void* pixels = nullptr;
  int width = 0;
  int height = 0;
  size_t rowBytes = 0;
};

// The pixel as 0xAARRGGBB (premultiplied, as stored).
uint32_t PixelAt(const PixelView& view, int x, int y);

// Every channel within the tolerance.
bool ColorsNear(uint32_t a, uint32_t b, int tolerance);

// Writes the buffer (unpremultiplied) as a PNG; returns false when it cannot.
bool WritePng(const PixelView& view, const std::filesystem::path& file);

// Success when the pixel is within the tolerance of the expected colour. On failure the
// buffer is written under the test folder as "<suite>.<test>-<n>.png" and the message
// names the file.
::testing::AssertionResult PixelNear(const PixelView& view, int x, int y, uint32_t expected,
                                     int tolerance = 0);

}  // namespace pavoke::testing
