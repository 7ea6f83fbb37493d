// What the X server shows of a rectangle of the screen, for tests that check what a window
// put there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testing/pixel_probe.h"

namespace pavoke::testing {

class ScreenCapture {
 public:
  // Reads the rectangle at once; the pixels are made opaque (GDI leaves alpha 0).
  ScreenCapture(int left, int top, int width, int height);

  const PixelView& view() const { return view_; }
  uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * view_.width + x]; }

  // Writes the picture as "artefacts/<name>" in the test folder (a failure to write fails
  // the test) and returns its path, for messages that point at it.
  std::filesystem::path SaveArtefact(const std::string& name) const;

 private:
  std::vector<uint32_t> pixels_;
  PixelView view_;
};

// Waits until the screen shows `colour` (0xFFRRGGBB, each channel within the tolerance) at
// (x, y): the X server shows what a window drew some time after the window drew it. The
// failure names `what` and the colour last seen.
::testing::AssertionResult WaitForScreenColour(std::string_view what, int x, int y, uint32_t colour,
                                               int tolerance);

}  // namespace pavoke::testing
