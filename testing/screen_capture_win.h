// What the X server shows of a rectangle of the screen, for tests that check what a window
// put there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"
#include "testing/pixel_probe.h"

namespace pavoke::testing {

class ScreenCapture {
 public:
  // Reads the rectangle at once; the pixels are made opaque (GDI leaves alpha 0).
  ScreenCapture(int left, int top, int width, int height);
  // What `window` drew over the top-left `width` x `height` of its window rectangle, child
  // windows included: what the screen shows there wherever no other window covers it. Tests
  // that count pixels read these after WaitForWindowOnScreen, so that a window of another
  // test passing over theirs changes nothing.
  static ScreenCapture OfWindow(HWND window, int width, int height);
  // The view points into the pixels: moved, never copied.
  ScreenCapture(ScreenCapture&&) = default;
  ScreenCapture(const ScreenCapture&) = delete;
  ScreenCapture& operator=(const ScreenCapture&) = delete;

  const PixelView& view() const { return view_; }
  uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * view_.width + x]; }

  // Writes the picture as "artefacts/<name>" in the test folder (a failure to write fails
  // the test) and returns its path, for messages that point at it.
  std::filesystem::path SaveArtefact(const std::string& name) const;

 private:
  ScreenCapture(HDC source, int left, int top, int width, int height);

  std::vector<uint32_t> pixels_;
  PixelView view_;
};

// Waits until the screen shows `colour` (0xFFRRGGBB, each channel within the tolerance) at
// (x, y): the X server shows what a window drew some time after the window drew it. The
// failure names `what` and the colour last seen.
::testing::AssertionResult WaitForScreenColour(std::string_view what, int x, int y, uint32_t colour,
                                               int tolerance);

// Waits until the screen shows the window's own pixels over the top-left `width` x `height`
// of its window rectangle (or the part of that inside the rectangle): what its window DC
// holds, child windows included, wherever no other window covers it. The X server shows what
// a window drew some time after the window drew it, so a capture taken at once may still show
// what lay there before. Draw first; the wait takes the thread's sent messages but leaves the
// posted ones queued. The failure names `what` and the first pixel that differed.
::testing::AssertionResult WaitForWindowOnScreen(std::string_view what, HWND window, int width,
                                                 int height);

}  // namespace pavoke::testing
