// The native edit window an edit control types through: a super-class of the system edit
// class, a child of the paint window over the control's text area. It closes itself when it
// loses the keyboard focus and deletes itself when it is gone.
#pragma once

#include "ui/UiLib/Core/window/window_wnd.h"

namespace UiLib {

class CEditUI;

class CEditWnd : public CWindowWnd {
 public:
  // Creates the window over the owner's text area and gives it the keyboard focus; false
  // when the window cannot be created, and then the object is gone (its final message).
  bool Init(CEditUI* owner);
  // The owner is gone: the window no longer reports to it.
  void Detach() { owner_ = nullptr; }

  const char16_t* GetWindowClassName() const override { return u"EditWnd"; }
  const char16_t* GetSuperClassName() const override { return u"Edit"; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  void OnFinalMessage(HWND hwnd) override;

  // Reflected to the child by the paint window.
  static constexpr UINT kReflectedCommand = 0x2111;
  static constexpr UINT kReflectedCtlColorEdit = 0x2133;
  static constexpr UINT kReflectedCtlColorStatic = 0x2138;

 private:
  LRESULT OnColor(HDC dc);

  CEditUI* owner_ = nullptr;
  HBRUSH brush_ = nullptr;
  bool initialized_ = false;
};

}  // namespace UiLib
