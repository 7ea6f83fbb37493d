// The common base of the companion's skinned windows (all but the configuration menu): the
// hub window's accelerators close them (Ctrl+W; Alt+C only while Space is held, the system
// menu's Alt+Space, C), every other WM_COMMAND is swallowed, and they are created alike from
// the window table. Beside it, what every window of the companion shares: bringing a window to
// the front, hit testing by named controls, the focus shadow, the custom tags and finding
// controls by name and class.
#pragma once

#include <span>
#include <string>

#include "app/windows/window_specs.h"
#include "platform/win32.h"
#include "ui/UiLib/Core/paint/ui_notify.h"
#include "ui/UiLib/Core/window/window_impl_base.h"

namespace pavoke::app {

// The commands of accelerator table 40001.
inline constexpr WORD kCommandClose = 40002;
inline constexpr WORD kCommandSystemClose = 40004;
// Icon resource of the companion's windows.
inline constexpr UINT kWindowIconId = 102;

class BaseWindow : public UiLib::WindowImplBase, public UiLib::ITranslateAccelerator {
 public:
  BaseWindow();
  ~BaseWindow() override;

  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  // Offered every queued message first: the hub window's table, when there is one.
  LRESULT TranslateAccelerator(MSG* msg) override;

  // The native window as the table gives it: no parent (the confirmation window: `owner`),
  // style WS_MINIMIZEBOX alone, at (0, 0) with the scaled size; then layered painting and the
  // icons. "windowinit" has run when it returns.
  HWND CreateCompanionWindow(const WindowSpec& spec, HWND owner = nullptr);

  // Shows the window without activating it, then brings it to the front with the keyboard
  // (BringWindowToFront). While the keyboard is on no control or on a caption button (the
  // first paint gives it the first tab stop, the minimise button), it goes to the first
  // control that does something (FirstActionControl).
  void ShowInFront();
  // The first enabled, shown tab stop that is no caption button (minimise, close); null when
  // there is none.
  UiLib::CControlUI* FirstActionControl();
};

// Topmost and back, so the window comes above all others without staying on top; then
// restored when minimised, painted, made the foreground window with the keyboard focus and
// raised. A layered window reaches the X server only with its first picture, and Wine's X11
// driver moves the X input focus only when the Win32 focus changes: activated before that
// picture, the window gets Wine's foreground while the X focus, and with it the keys of the
// real keyboard, stays with the application that was in front.
void BringWindowToFront(HWND hwnd);

// HTCLIENT when the screen point of `lparam` lies on one of the named controls, else HTCAPTION
// (a press there drags the window).
LRESULT HitTestControls(UiLib::CPaintManagerUI& pm, LPARAM lparam,
                        std::span<const char16_t* const> names);

// The shadow holder's background: the focused or the unfocused shadow image.
void SetFocusShadow(UiLib::CPaintManagerUI& pm, const char16_t* holder, bool focused);
inline constexpr char16_t kFocusShadowImage[] =
    u"file='common\\shadow_about_focus.png' corner='12dp,12dp,12dp,12dp' scale='true'";
inline constexpr char16_t kNoFocusShadowImage[] =
    u"file='common\\shadow_about_nofocus.png' corner='12dp,12dp,12dp,12dp' scale='true'";

// The controls of the custom tags `tags` allows (the tag in any case); null for every other
// tag, which the engine makes.
UiLib::CControlUI* CreateCompanionControl(const char16_t* tag, uint32_t tags);

// A control's name or a notification's type compared with `name`, in any case.
bool NameIs(const UiLib::CUiString& text, const char16_t* name);

// A string of the program's string table (at most 255 units); empty when there is none.
std::u16string LoadText(UINT id);

// The title of a window: its string of the program's string table, or its literal.
UiLib::CUiString LoadWindowTitle(const WindowSpec& spec);

// The named control when it is of class T, else null.
template <typename T>
T* FindControlOf(UiLib::CPaintManagerUI& pm, const char16_t* name) {
  return dynamic_cast<T*>(pm.FindControl(name));
}

}  // namespace pavoke::app
