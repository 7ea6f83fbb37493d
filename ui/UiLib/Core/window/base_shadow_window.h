// The plain shadow of a skinned window: a layered window of class "UIShadow" that paints one
// image description over its whole client area. The window it stands behind moves, sizes,
// shows and closes it; it deletes itself when its window is gone.
#pragma once

#include "platform/win32.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/base/ui_string.h"
#include "ui/UiLib/Core/window/window_wnd.h"

namespace UiLib {

class CBaseShadowWindowWnd : public CWindowWnd {
 public:
  // The repaint timer, started with the window; the first paint waits for it.
  static constexpr UINT_PTR kRedrawTimerId = 9700;
  static constexpr UINT kRedrawDelayMs = 10;

  CBaseShadowWindowWnd() = default;
  ~CBaseShadowWindowWnd() override = default;

  const char16_t* GetWindowClassName() const override { return u"UIShadow"; }
  const char16_t* GetSuperClassName() const override { return nullptr; }
  UINT GetClassStyle() const override { return CS_HREDRAW | CS_VREDRAW; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  void OnFinalMessage(HWND hwnd) override { delete this; }

  void SetShadowImage(const CUiString& description) { image_ = description; }
  const CUiString& GetShadowImage() const { return image_; }
  // Whether the window has painted its image at least once.
  bool IsDrawnOnce() const { return drawn_once_; }
  bool NeedsRedraw() const { return needs_redraw_; }

 private:
  // Draws the image into a 32-bit buffer of the client size and hands it to the layered
  // window; nothing is drawn when the buffer cannot be made.
  void Repaint();

  bool closed_ = false;
  bool needs_redraw_ = false;
  // Only the drawing context of the image description.
  CPaintManagerUI pm_;
  CUiString image_;
  bool drawn_once_ = false;
};

}  // namespace UiLib
