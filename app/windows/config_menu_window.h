// The configuration menu the input method opens from its status bar or the taskbar: about
// (with a badge while a newer program is offered), settings, help and feedback, and the
// status-bar switch. A topmost layered tool window that never takes activation from the
// application being typed into; a low-level mouse hook closes it on a left press outside it.
// The hook lives exactly as long as the menu's native window: it goes when the window is
// destroyed by any path, when the object is deleted, and at shut-down.
#pragma once

#include <memory>

#include "app/hub/menu_placement.h"
#include "app/windows/base_window.h"
#include "platform/win32.h"

namespace UiLib {
class CLabelUI;
class qvContainerButtonUI;
class qvSwitchButtonUI;
}  // namespace UiLib

namespace pavoke::app {

class ConfigMenuWindow : public UiLib::WindowImplBase {
 public:
  // Creates the native window ("windowinit" has run), installs the mouse hook and turns on
  // layered painting.
  ConfigMenuWindow();
  // Removes the hook and a native window still alive.
  ~ConfigMenuWindow() override;

  const char16_t* GetWindowClassName() const override;
  UiLib::CUiString GetSkinFolder() override { return UiLib::CUiString(); }
  UiLib::CUiString GetSkinFile() override;
  UiLib::CControlUI* CreateControl(const char16_t* tag) override;
  // WM_DESTROY removes the hook before the engine sees it.
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnKillFocus(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) override;
  // Empties the holder, which deletes the window.
  void OnFinalMessage(HWND hwnd) override;
  void Notify(UiLib::UiNotification& msg) override;
  // Hides the menu at once and closes it (the close is posted). A show that comes before the
  // posted close makes a new menu instead of showing this one again.
  void CloseMenu();
  bool closing() const { return closing_; }

 private:
  void InitControls();
  void OnStatusSwitchClick();

  UiLib::qvContainerButtonUI* about_btn_ = nullptr;
  UiLib::CLabelUI* about_icon_label_ = nullptr;
  UiLib::CLabelUI* about_tip_label_ = nullptr;
  UiLib::qvContainerButtonUI* feedback_btn_ = nullptr;
  UiLib::qvContainerButtonUI* settings_btn_ = nullptr;
  UiLib::qvContainerButtonUI* status_layout_btn_ = nullptr;
  UiLib::qvSwitchButtonUI* status_switch_btn_ = nullptr;
  bool closing_ = false;
};

// Images and texts of the about entry.
inline constexpr char16_t kAboutUpdateImage[] = u"common\\about_update.png";
inline constexpr char16_t kAboutIconImage[] = u"common\\about_icon.png";
inline constexpr UINT kAboutUpdateText = 189;
inline constexpr UINT kAboutText = 179;

// Builds the menu when there is none, moves it (topmost) so that its top-left corner is at
// `point` (screen pixels) and shows it without activating it. An open menu is only moved and
// shown again.
void ShowConfigMenuWindow(const POINT* point);
// The hub window's menu shower: the same at the point its menu command computed.
void ShowConfigMenuWindowAt(const MenuPoint& point);
// The open menu, or null.
ConfigMenuWindow* GetConfigMenuWindow();
// Destroys an open menu (and so its hook); the program calls it at shut-down.
void DestroyConfigMenuWindow();
// The menu's low-level mouse hook while one is installed, else null.
HHOOK GetConfigMenuHook();

// The WH_MOUSE_LL procedure: a left-button press outside the visible menu closes it. Every
// event is passed on.
LRESULT CALLBACK ConfigMenuMouseHookProc(int code, WPARAM message, LPARAM event);

}  // namespace pavoke::app
