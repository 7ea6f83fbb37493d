// A skinned window of the test's layout that reads every other file, images and layouts,
// from the packages the build made, as the program does.
#pragma once

#include <memory>
#include <string>

#include "testing/screen_capture_win.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/controls/testing/shadow_test_support.h"
#include "ui/controls/testing/skin_window_test_support.h"

namespace UiLib::testing {

class PackagedSkinWindow {
 public:
  ~PackagedSkinWindow() {
    wnd_.reset();
    SetResLoader(nullptr);
  }
  bool HasPackages() const { return engine_.HasPackage() && program_.HasPackage(); }
  // Opens the window over `layout` with its top-left corner at `at` on the screen; null when
  // it cannot be made. Tests share the screen: a window that is shot goes where no other
  // test's window is shot, and none goes under the pointer (the centre of the screen), whose
  // moves a window appearing under it gets.
  HWND Open(std::string layout, POINT at) {
    wnd_ = std::make_unique<SkinWindow>(std::string());
    layout_ = std::move(layout);
    SetResLoader(&program_);
    SetLayoutFileReader([this](const CUiString& name, std::string* bytes) {
      if (name == u"skin.xml") {
        *bytes = layout_;
        return true;
      }
      return ReadResourceFile(name, true, 0.0f, bytes, nullptr);
    });
    hwnd_ = wnd_->Open();
    if (hwnd_ == nullptr) return nullptr;
    SetWindowPos(hwnd_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SkinWindow::Pump();
    return hwnd_;
  }
  SkinWindow& window() { return *wnd_; }
  HWND hwnd() const { return hwnd_; }
  // A mouse message at a point of the client area, run through the engine.
  void Mouse(UINT msg, POINT at, WPARAM keys = 0) {
    PostMessageW(hwnd_, msg, keys, MAKELPARAM(at.x, at.y));
    SkinWindow::Pump();
  }
  // What the screen shows of the window's first `width` x `height` pixels (pop-ups of its own
  // over them included), saved as `name`, once the screen shows what the window drew there.
  std::filesystem::path Shoot(const std::string& name, int width, int height) {
    WaitOnScreen(name, width, height);
    RECT frame{};
    ::GetWindowRect(hwnd_, &frame);
    return pavoke::testing::ScreenCapture(frame.left, frame.top, width, height).SaveArtefact(name);
  }
  // The pixels the window itself drew there, once the screen shows them, for a test that counts
  // them: a window of another test passing over it cannot change them.
  pavoke::testing::ScreenCapture Shot(const std::string& what, int width, int height) {
    WaitOnScreen(what, width, height);
    return pavoke::testing::ScreenCapture::OfWindow(hwnd_, width, height);
  }

 private:
  void WaitOnScreen(const std::string& what, int width, int height) {
    SkinWindow::Pump();
    EXPECT_TRUE(
        pavoke::testing::WaitForWindowOnScreen("the window of " + what, hwnd_, width, height));
  }

  ShippedEngine engine_;
  const std::string program_bytes_ =
      pavoke::testing::ReadFile(PAVOKE_RESOURCES_BUILD_DIR "/app.zkmt");
  ResLoaderTKZ program_{program_bytes_.data(), program_bytes_.size()};
  std::string layout_;
  std::unique_ptr<SkinWindow> wnd_;
  HWND hwnd_ = nullptr;
};

}  // namespace UiLib::testing
