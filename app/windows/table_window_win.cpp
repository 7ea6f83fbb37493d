/*
 * Answers the framework's callbacks from the window's spec: control creation, hit tests and the
 * focus shadow, which both focus handlers switch through one helper.
 */
#include "app/windows/table_window.h"

namespace pavoke::app {

UiLib::CControlUI* TableWindow::CreateControl(const char16_t* tag) {
  return CreateCompanionControl(tag, spec_.custom_tags);
}

LRESULT TableWindow::OnNcHitTest(UINT, WPARAM, LPARAM lparam, BOOL&) {
  return HitTestControls(pm_, lparam, spec_.client_controls);
}

LRESULT TableWindow::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled) {
  SetFocusShadow(pm_, spec_.shadow_holder, true);
  // The message stays marked unhandled, so changing the shadow does not claim it.
  handled = FALSE;
  return 0;
}

LRESULT TableWindow::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled) {
  SetFocusShadow(pm_, spec_.shadow_holder, false);
  handled = FALSE;
  return 0;
}

}  // namespace pavoke::app
