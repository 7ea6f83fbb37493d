// A rich edit control on the fake window manager over a real window, with the platform's
// Text Services behind it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/rich_edit.h"
#include "ui/controls/tests/control_test_support.h"
#include "ui/controls/txt_win_host.h"

namespace UiLib::testing {

// A font of the given weight and height for every font reference.
class WeightFontHost : public OneFontHost {
 public:
  WeightFontHost(int weight, int height) {
    info_.font = CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"DejaVu Sans");
  }
  ~WeightFontHost() { DeleteObject(info_.font); }
  const GdiFontInfo* GetFontInfoByRef(const ThemeFontValue&) override { return &info_; }

 private:
  GdiFontInfo info_;
};

class RichEditWindow {
 public:
  explicit RichEditWindow(GdiPaintHost* fonts) {
    window_ = CreateWindowExW(0, u"STATIC", u"rich edit", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200,
                              nullptr, nullptr, nullptr, nullptr);
    manager.window = window_;
    manager.paint_dc = GetDC(window_);
    manager.gdi_host = fonts;
  }
  ~RichEditWindow() {
    delete control;
    ReleaseDC(window_, manager.paint_dc);
    DestroyWindow(window_);
  }
  RichEditWindow(const RichEditWindow&) = delete;
  RichEditWindow& operator=(const RichEditWindow&) = delete;

  // Makes the control, applies the attributes (name, value pairs) and creates its host.
  using Attributes = std::vector<std::pair<const char16_t*, const char16_t*>>;
  CRichEditUI* Make(const Attributes& attrs = {}) {
    control = new CRichEditUI();
    control->SetManager(&manager, nullptr, false);
    for (const auto& [name, value] : attrs) control->SetAttribute(name, value);
    control->Init();
    // Laid out as the window would place it; activation makes the engine take the rectangle.
    if (CTxtWinHost* host = control->GetTextHost()) {
      host->SetTextRect({0, 0, 300, 180});
      host->ActivateInPlace();
    }
    return control;
  }
  int Notifications(const std::u16string& type) const {
    int n = 0;
    for (const auto& [sender, what, wparam] : manager.notifications) n += what == type;
    return n;
  }
  void Type(const char16_t* text) {
    for (const char16_t* p = text; *p != 0; ++p) control->SendTextMessage(WM_CHAR, *p, 1, nullptr);
  }
  HWND window() const { return window_; }

  FakePaintManager manager;
  CRichEditUI* control = nullptr;

 private:
  HWND window_ = nullptr;
};

}  // namespace UiLib::testing
