// The companion's on/off switch: a track image for on or off and a thumb that slides to the
// other end over five 10-ms ticks of the paint window's timer. A click only sends "click"; the
// window that hears it decides and calls SetCheck. Paints on the GDI path only.
#pragma once

#include "platform/win32.h"
#include "ui/UiLib/Core/control/control_ui.h"

namespace UiLib {

class qvSwitchButtonUI : public CControlUI {
 public:
  qvSwitchButtonUI();
  // Stops the animation timer.
  ~qvSwitchButtonUI() override;

  void* GetInterface(const char16_t* name) override;
  // 1 with the keyboard enabled, plus 2 (set-cursor events) while enabled.
  uint32_t GetControlFlags() const override;
  // Sends "click"; false when hidden or disabled.
  bool Activate() override;
  // A check button, checked while on, named by its row when it has no name of its own.
  void GetAxNodeData(AxNodeData* node) override;
  // The text of the nearest control before the switch in its row that shows one: the row's
  // label. Empty when there is none.
  CUiString RowLabel() const;
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  void PaintStatusImageGdi(HDC dc) override;

  // Animated; the same state changes nothing.
  void SetCheck(bool on);
  bool GetCheck() const { return on_; }
  // 0 to 100; 100 at rest.
  int GetProgress() const { return progress_; }
  SIZE GetSwitchSize() const { return thumb_size_; }
  // Where the thumb is drawn now, in the paint window's client coordinates.
  RECT GetThumbRect() const;

  // One tick of the animation, keyed by the control's address. A tick for a control that no
  // longer exists only stops its timer.
  static void CALLBACK AnimTimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);

 private:
  void StartTimer();
  void StopTimer();
  const CUiString& ImageFor(const CUiString& normal, const CUiString& disabled) const;

  bool on_ = false;
  CUiString on_image_{u"Common\\but_on.png"};
  CUiString off_image_{u"Common\\but_off.png"};
  CUiString thumb_image_{u"Common\\but_swith.png"};
  CUiString disabled_on_image_;
  CUiString disabled_off_image_;
  CUiString disabled_thumb_image_;
  int progress_ = 100;
  int indent_left_ = 0;
  int indent_right_ = 0;
  SIZE thumb_size_{0, 0};
  POINT thumb_offset_{0, 0};
  // The window the running timer belongs to, or null.
  HWND timer_window_ = nullptr;
};

}  // namespace UiLib
