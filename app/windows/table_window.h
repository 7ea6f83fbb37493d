// A companion window that is all the window table says of it: its class, layout and custom
// tags, the controls that take the mouse (everything else drags the window) and the control
// that carries the focus shadow.
#pragma once

#include "app/windows/base_window.h"
#include "app/windows/window_specs.h"

namespace pavoke::app {

class TableWindow : public BaseWindow {
 public:
  explicit TableWindow(CompanionWindow window) : spec_(GetWindowSpec(window)) {}

  // Creates the native window as the table gives it, with no owner (CreateCompanionWindow).
  // Null when its layout cannot be built: the window failed alone (logged, one box naming the
  // layout), and its final message has run, which frees a window that owns its lifetime.
  HWND CreateTableWindow() { return CreateCompanionWindow(spec_); }

  const char16_t* GetWindowClassName() const override { return spec_.class_name; }
  UiLib::CUiString GetSkinFolder() override { return UiLib::CUiString(); }
  UiLib::CUiString GetSkinFile() override { return spec_.skin_file; }
  UiLib::CControlUI* CreateControl(const char16_t* tag) override;
  LRESULT OnNcHitTest(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) override;
  LRESULT OnSetFocus(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) override;
  LRESULT OnKillFocus(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) override;

 protected:
  const WindowSpec& spec() const { return spec_; }

 private:
  const WindowSpec& spec_;
};

// The window `holder` names, made when there is none. The holder is set before the native
// window is created, so that a creation that fails, whose final message clears the holder and
// frees the object, leaves it null: null is returned then, and the program goes on.
template <typename Window>
Window* MakeTableWindow(Window*& holder) {
  if (holder == nullptr) {
    holder = new Window();
    holder->CreateTableWindow();
  }
  return holder;
}

}  // namespace pavoke::app
