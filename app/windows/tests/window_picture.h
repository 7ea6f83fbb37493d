// Test helpers for the windows the program builds itself: the engine's message loop, posted
// mouse clicks on named controls, and a picture of the window's own pixels for the artefacts.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "testing/pixel_probe.h"
#include "testing/wait.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/window_impl_base.h"
#include "ui/controls/testing/engine_pump.h"

namespace pavoke::app::windowstest {

using UiLib::testing::PumpEngine;

// A left click at the centre of the named control, as the input queue delivers it.
inline bool PostClick(UiLib::WindowImplBase& window, const char16_t* name) {
  UiLib::CControlUI* control = window.GetPaintManager().FindControl(name);
  if (control == nullptr) return false;
  const RECT r = control->GetPos();
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageW(window.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(window.GetHWND(), WM_LBUTTONUP, 0, at);
  return true;
}

// The window's own pixels, shadow and all, once painted; empty when it never paints. They
// hold until the window paints again.
inline testing::PixelView PaintedPixels(UiLib::WindowImplBase& window) {
  HWND hwnd = window.GetHWND();
  UiLib::CPaintManagerUI& pm = window.GetPaintManager();
  if (!testing::WaitFor("the window painted", std::chrono::seconds(10), [&] {
        PumpEngine();
        return pm.GetOffscreenPixels() != nullptr && !GetUpdateRect(hwnd, nullptr, FALSE);
      })) {
    return {};
  }
  RECT client{};
  GetClientRect(hwnd, &client);
  return {pm.GetOffscreenPixels(), int(client.right), int(client.bottom), size_t(client.right) * 4};
}

// The darkest colour channel of the pixels inside `r` (client coordinates): how dark its
// text is drawn. 255 for an empty rectangle.
inline int DarkestIn(const testing::PixelView& view, const RECT& r) {
  int darkest = 255;
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, view.height); ++y) {
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, view.width); ++x) {
      const uint32_t p = testing::PixelAt(view, x, y);
      for (int shift : {0, 8, 16}) darkest = std::min<int>(darkest, (p >> shift) & 0xFF);
    }
  }
  return darkest;
}

// The window's pixels, shadow and all, once painted, as
// artefacts/companion_<name>.png (the screen is shared with the other tests).
inline bool Picture(UiLib::WindowImplBase& window, const std::string& name) {
  const testing::PixelView view = PaintedPixels(window);
  if (view.pixels == nullptr) return false;
  const auto file =
      std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" / ("companion_" + name + ".png");
  std::filesystem::create_directories(file.parent_path());
  return testing::WritePng(view, file);
}

}  // namespace pavoke::app::windowstest
