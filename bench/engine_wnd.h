// A plain window with the engine's paint manager and nothing of the skinned window's
// loading, so that a benchmark measures only what the engine does with its controls.
#pragma once

#include <memory>
#include <string>

#include "platform/win32.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/layout_builder.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/window_wnd.h"
#include "ui/controls/register_controls.h"

namespace pavoke::bench {

class EngineWnd : public UiLib::CWindowWnd {
 public:
  explicit EngineWnd(const char16_t* class_name) : class_name_(class_name) {}
  ~EngineWnd() override {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  const char16_t* GetWindowClassName() const override { return class_name_; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_CREATE) pm.Init(hwnd_);
    LRESULT lres = 0;
    if (pm.MessageHandler(msg, wparam, lparam, lres)) return lres;
    return CWindowWnd::HandleMessage(msg, wparam, lparam);
  }

  UiLib::CPaintManagerUI pm;

 private:
  const char16_t* class_name_;
};

// The engine started once a process with the standard controls at 96 DPI; the layout
// "window.xml" is what `window_xml` gives each time it is read.
inline void StartEngineOnce(std::string (*window_xml)()) {
  static std::string (*xml)() = nullptr;
  xml = window_xml;
  static const bool started = [] {
    UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    UiLib::RegisterStandardControls();
    UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    UiLib::SetLayoutFileReader([](const UiLib::CUiString& name, std::string* bytes) {
      if (name != u"window.xml") return false;
      *bytes = xml();
      return true;
    });
    return true;
  }();
  (void)started;
}

// A shown window at (0, 0) with the dialog the builder made of "window.xml"; its root in `root`.
inline std::unique_ptr<EngineWnd> BuildWindow(const char16_t* class_name, const char16_t* title,
                                              int width, int height,
                                              UiLib::CControlUI** root = nullptr) {
  auto wnd = std::make_unique<EngineWnd>(class_name);
  wnd->Create(nullptr, title, WS_POPUP | WS_VISIBLE, 0, 0, 0, width, height);
  UiLib::CLayoutBuilder builder;
  UiLib::CControlUI* made = builder.Create(u"window.xml", nullptr, nullptr, &wnd->pm, nullptr);
  wnd->pm.AttachDialog(made);
  if (root != nullptr) *root = made;
  return wnd;
}

}  // namespace pavoke::bench
