// A rich edit control on the fake window manager over a real window, or in a real window whose
// messages go through the engine's paint manager, with the platform's Text Services behind it.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/UiLib/Core/window/window_wnd.h"
#include "ui/controls/rich_edit/rich_edit.h"
#include "ui/controls/testing/control_test_support.h"
#include "ui/controls/rich_edit/txt_win_host.h"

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

// The paint manager with the fonts the GDI text functions need.
class FontPaintManager : public CPaintManagerUI {
 public:
  GdiPaintHost* GetGdiHost() override { return fonts; }
  GdiPaintHost* fonts = nullptr;
};

// A popup whose messages go through a real paint manager, which records every notification.
class RichEditHostWnd : public CWindowWnd, public INotifyUI {
 public:
  explicit RichEditHostWnd(GdiPaintHost* fonts) { pm.fonts = fonts; }
  ~RichEditHostWnd() override {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  const char16_t* GetWindowClassName() const override { return u"PavokeRichEditHost"; }
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_CREATE) {
      pm.Init(hwnd_);
      pm.AddNotifier(this);
    }
    LRESULT lres = 0;
    if (pm.MessageHandler(msg, wparam, lparam, lres)) return lres;
    return CWindowWnd::HandleMessage(msg, wparam, lparam);
  }
  void Notify(UiNotification& msg) override { notes.push_back(msg.sType.GetData()); }
  int Count(const std::u16string& type) const {
    int n = 0;
    for (const std::u16string& t : notes) n += t == type;
    return n;
  }
  // Lays out and paints what is invalid, again while a control asks for a new layout.
  void Paint() {
    for (int round = 0; round < 4; ++round) {
      InvalidateRect(hwnd_, nullptr, FALSE);
      UpdateWindow(hwnd_);
    }
  }
  LRESULT Send(UINT msg, WPARAM wparam, LPARAM lparam) {
    return SendMessageW(hwnd_, msg, wparam, lparam);
  }
  // A wheel step at a client point, as the system sends it (screen coordinates).
  LRESULT Wheel(int x, int y, int delta, WORD keys) {
    POINT screen{x, y};
    ClientToScreen(hwnd_, &screen);
    return Send(WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(delta)),
                MAKELPARAM(screen.x, screen.y));
  }

  FontPaintManager pm;
  std::vector<std::u16string> notes;
};

inline void SetKeys(std::initializer_list<int> down) {
  BYTE keys[256] = {};
  for (int key : down) keys[key] = 0x80;
  SetKeyboardState(keys);
}

}  // namespace UiLib::testing
