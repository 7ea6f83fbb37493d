#include "testing/screen_capture_win.h"

#include <cstring>
#include <sstream>

#include "platform/win32.h"
#include "testing/wait.h"

namespace pavoke::testing {

ScreenCapture::ScreenCapture(int left, int top, int width, int height)
    : pixels_(static_cast<size_t>(width) * height) {
  view_ = {pixels_.data(), width, height, static_cast<size_t>(width) * 4};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP shot = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (shot != nullptr) {
    HGDIOBJ old = SelectObject(memory, shot);
    BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
    GdiFlush();
    std::memcpy(pixels_.data(), bits, pixels_.size() * 4);
    SelectObject(memory, old);
    DeleteObject(shot);
  } else {
    ADD_FAILURE() << "no DIB section of " << width << "x" << height << " for the screen";
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  for (uint32_t& p : pixels_) p |= 0xFF000000u;
}

std::filesystem::path ScreenCapture::SaveArtefact(const std::string& name) const {
  const auto file = std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" / name;
  std::filesystem::create_directories(file.parent_path());
  EXPECT_TRUE(WritePng(view_, file)) << file;
  return file;
}

::testing::AssertionResult WaitForScreenColour(std::string_view what, int x, int y, uint32_t colour,
                                               int tolerance) {
  uint32_t seen = 0;
  ::testing::AssertionResult shown = WaitFor(what, std::chrono::seconds(10), [&] {
    // Looking at an empty queue is when Wine hands this thread's window surfaces to the X
    // server; nothing is taken from it.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    seen = ScreenCapture(x, y, 1, 1).at(0, 0);
    return ColorsNear(seen, colour, tolerance);
  });
  if (!shown) {
    std::ostringstream text;
    text << std::hex << " (the screen showed 0x" << seen << " at " << std::dec << x << "," << y
         << ")";
    shown << text.str();
  }
  return shown;
}

}  // namespace pavoke::testing
