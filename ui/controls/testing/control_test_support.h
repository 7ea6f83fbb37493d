// What the control tests share: a window manager with a real font for the GDI text functions,
// a GDI stand-in that records the colours and images the paint steps ask for, and a 32-bit
// memory surface.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testing/wait.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "ui/qvRender/gdi/gdi_host.h"
#include "ui/qvRender/gdi/offscreen_dc.h"

namespace UiLib::testing {

// One font, DejaVu Sans (fonts-dejavu-core) at 14 pixels unless told otherwise; no images.
class OneFontHost : public GdiPaintHost {
 public:
  explicit OneFontHost(int height = -14, int width = 0, DWORD pitch = DEFAULT_PITCH,
                       const char16_t* face = u"DejaVu Sans") {
    info_.font =
        CreateFontW(height, width, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, pitch, face);
    info_.face = face;
    info_.size = 14;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info_.font);
    GetTextMetricsW(dc, &info_.tm);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  ~OneFontHost() { DeleteObject(info_.font); }
  const GdiFontInfo* GetDefaultFontInfo() override { return &info_; }
  const GdiFontInfo* GetFontInfoByRef(const ThemeFontValue&) override { return &info_; }
  const GdiFontInfo* GetFontInfo(HFONT) override { return &info_; }
  HFONT FindFont(const CUiString&, int, bool, bool, bool) override { return nullptr; }
  HFONT AddFont(const CUiString&, int, bool, bool, bool) override { return nullptr; }
  DWORD GetDefaultLinkFontColor() override { return 0xFF0000FF; }
  DWORD GetDefaultSelectedBkColor() override { return 0xFFBAE4FF; }
  POINT GetMousePos() const override { return {0, 0}; }
  bool IsLayered() const override { return false; }
  const GdiImageRecord* GetImage(const CUiString&) override { return nullptr; }
  const GdiImageRecord* AddImage(const CUiString&, const CUiString&, DWORD, DWORD, bool, int,
                                 int) override {
    return nullptr;
  }
  int TextHeight() const { return info_.tm.tmHeight; }
  HFONT Font() const { return info_.font; }

 private:
  GdiFontInfo info_;
};

// Records "color:AARRGGBB" fills and "image:<description>" draws in order; an image whose
// description contains "missing" fails to draw.
class RecordingGdi : public ControlGdiHelpers {
 public:
  RecordingGdi() { SetControlGdiHelpers(this); }
  ~RecordingGdi() override { SetControlGdiHelpers(nullptr); }
  void ParseImageString(const char16_t*, ImageDescription*) override {}
  void DrawColor(HDC, const RECT&, uint32_t argb) override {
    char text[32];
    snprintf(text, sizeof text, "color:%08X", argb);
    calls.push_back(text);
  }
  void DrawGradient(HDC, const RECT&, uint32_t, uint32_t, int) override {}
  void DrawLine(HDC, const RECT&, int, uint32_t, int) override {}
  void DrawRect(HDC, const RECT&, int, uint32_t) override {}
  void DrawRoundRect(HDC, const RECT&, int, int, int, uint32_t) override {}
  bool DrawImageString(HDC, CPaintManagerUI*, const RECT&, const RECT&,
                       const ThemeImageValue& image, const char16_t*) override {
    const CUiString text = image.GetImage();
    calls.push_back("image:" + text.ToUtf8());
    return text.Find(u"missing") < 0;
  }
  uint32_t AdjustColor(uint32_t argb, short, short, short) override { return argb; }
  std::unique_ptr<ScopedGdiClip> GenerateClip(HDC, const RECT&) override { return nullptr; }
  std::unique_ptr<ScopedGdiClip> GenerateRoundClip(HDC, const RECT&, const RECT&, int,
                                                   int) override {
    return nullptr;
  }
  std::vector<std::string> TakeCalls() { return std::move(calls); }

  std::vector<std::string> calls;
};

// A white 32-bit top-down surface.
class Surface {
 public:
  Surface(int width, int height) : width_(width), height_(height) {
    bitmap_ = CreateTopDownDIB32(width, height, &bits_);
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, bitmap_);
    for (int i = 0; i < width * height; ++i) pixels()[i] = 0xFFFFFFFF;
  }
  ~Surface() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  HDC dc() const { return dc_; }
  uint32_t* pixels() const { return static_cast<uint32_t*>(bits_); }
  // Pixels whose red, green and blue equal the colour's, within the rectangle.
  int Count(uint32_t rgb, RECT r) const {
    GdiFlush();
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        n += (pixels()[y * width_ + x] & 0xFFFFFF) == (rgb & 0xFFFFFF);
      }
    }
    return n;
  }
  // Pixels that are no longer white, within the rectangle.
  int Ink(RECT r) const {
    GdiFlush();
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += (pixels()[y * width_ + x] & 0xFFFFFF) != 0xFFFFFF;
    }
    return n;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  void* bits_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// A window for the manager, an active accessibility client and a WinEvent hook on the window:
// what a screen reader hears of state changes. One at a time.
class StateChangeWatch {
 public:
  StateChangeWatch(FakePaintManager* manager, CControlUI* root) : manager_(manager) {
    window_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    manager_->window = window_;
    manager_->root = root;
    manager_->GetAxRootNode();
    instance_ = this;
    hook_ = SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_STATECHANGE, nullptr, OnEvent,
                            GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  }
  ~StateChangeWatch() {
    UnhookWinEvent(hook_);
    instance_ = nullptr;
    manager_->root = nullptr;
    manager_->window = nullptr;
    DestroyWindow(window_);
  }
  StateChangeWatch(const StateChangeWatch&) = delete;
  StateChangeWatch& operator=(const StateChangeWatch&) = delete;
  bool Ready() const { return window_ != nullptr && hook_ != nullptr; }
  // The object ids of the events so far, waiting up to the timeout for `want` of them: the
  // hook hears of them through the message queue.
  std::vector<LONG> Take(size_t want, DWORD timeout_ms) {
    const DWORD until = GetTickCount() + pavoke::testing::ScaledMs(timeout_ms);
    while (seen_.size() < want && GetTickCount() < until) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return std::move(seen_);
  }

 private:
  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD) {
    if (instance_ != nullptr && window == instance_->window_) instance_->seen_.push_back(object);
  }

  static inline StateChangeWatch* instance_ = nullptr;
  FakePaintManager* manager_;
  HWND window_ = nullptr;
  HWINEVENTHOOK hook_ = nullptr;
  std::vector<LONG> seen_;
};

// A mouse event at (x, y) and a key-down event, as the manager hands them to a control.
inline UiEvent At(int type, int x, int y) {
  UiEvent e{type};
  e.ptMouse = {x, y};
  return e;
}

inline UiEvent Key(char16_t key) {
  UiEvent e{kEventKeyDown};
  e.chKey = key;
  return e;
}

}  // namespace UiLib::testing
