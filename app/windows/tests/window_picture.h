// Test helpers for the windows the program builds itself: the engine's message loop, posted
// mouse clicks on named controls, and a picture of the window's own pixels for the artefacts.
#pragma once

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

// The window's pixels, shadow and all, once painted, as
// artefacts/companion_<name>.png (the screen is shared with the other tests).
inline bool Picture(UiLib::WindowImplBase& window, const std::string& name) {
  HWND hwnd = window.GetHWND();
  UiLib::CPaintManagerUI& pm = window.GetPaintManager();
  if (!testing::WaitFor("the window painted", std::chrono::seconds(10), [&] {
        PumpEngine();
        return pm.GetOffscreenPixels() != nullptr && !GetUpdateRect(hwnd, nullptr, FALSE);
      })) {
    return false;
  }
  RECT client{};
  GetClientRect(hwnd, &client);
  const testing::PixelView view{pm.GetOffscreenPixels(), int(client.right), int(client.bottom),
                                size_t(client.right) * 4};
  const auto file =
      std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" / ("companion_" + name + ".png");
  std::filesystem::create_directories(file.parent_path());
  return testing::WritePng(view, file);
}

}  // namespace pavoke::app::windowstest
