// The system date picker over a date field: a super-class of the common controls'
// "SysDateTimePick32", a child of the paint window at the field's rectangle. It ends the edit
// when it loses the focus or Escape, Backspace or Delete is released, and frees itself.
#pragma once

#include "ui/UiLib/Core/window/window_wnd.h"

namespace UiLib {

class CDateTimeUI;

class CDateTimeWnd : public CWindowWnd {
 public:
  // Creates the picker on the first call; every call puts the owner's date in and gives the
  // picker the focus. False when the picker cannot be made, and then the object is gone.
  bool Init(CDateTimeUI* owner);

  const char16_t* GetWindowClassName() const override { return u"DateTimeWnd"; }
  const char16_t* GetSuperClassName() const override;
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  void OnFinalMessage(HWND hwnd) override;

 private:
  friend class CDateTimeUI;
  ~CDateTimeWnd() override;

  CDateTimeUI* owner_ = nullptr;
  HBRUSH bk_brush_ = nullptr;
  bool initialized_ = false;
};

}  // namespace UiLib
