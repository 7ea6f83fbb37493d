// The engine's start-up: its resource library LumoResource (loaded as data), the engine
// package under the folder "lumo\", the engine default theme, the popup-shadow window class
// and the control and fragment registries; and the resource lookup installed behind layouts, themes
// and child layouts. One object per process, made and destroyed by the application.
#pragma once

#include <memory>
#include <string>

#include "platform/win32.h"

namespace UiLib {

class ControlRegister;
class FragmentRegister;
class ResLoaderTKZ;
class Theme;

// What a popup-shadow window ("basepopupshadow") hands each message to: true with *result
// set when it handled the message.
class IPopupShadowHandler {
 public:
  virtual bool HandleShadowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                   LRESULT* result) = 0;

 protected:
  ~IPopupShadowHandler() = default;
};

inline constexpr char16_t kPopupShadowClass[] = u"basepopupshadow";

// Creates a popup-shadow window on this thread that hands its messages to `handler` (which may
// be null); null when the window cannot be made. The handler is bound during the creation only.
HWND CreatePopupShadowWindow(DWORD ex_style, DWORD style, HWND owner, IPopupShadowHandler* handler);

class LumoEngine {
 public:
  // Fills a new control registry with the engine's own controls; the controls library
  // installs it (the engine itself knows no control classes).
  using ControlRegisterFiller = void (*)(ControlRegister* registry);
  static void SetControlRegisterFiller(ControlRegisterFiller filler);
  // Fills a new fragment registry with the engine's gallery fragments; the controls library
  // installs it too, since the fragments show its controls.
  using FragmentRegisterFiller = void (*)(FragmentRegister* registry);
  static void SetFragmentRegisterFiller(FragmentRegisterFiller filler);

  LumoEngine();
  // Frees the engine default theme, unloads the resource library and takes the registries
  // out of the paint manager's lists.
  ~LumoEngine();
  LumoEngine(const LumoEngine&) = delete;
  LumoEngine& operator=(const LumoEngine&) = delete;

  // Installs the engine loader over LumoResource's "tkz" 102 and the resource lookup for
  // layouts, themes and child layouts; loads the engine theme once; registers the shadow
  // window class; replaces the control registry and the fragment registry, each filled by
  // its filler when one is installed. Always true.
  bool Init();
  // LumoResource.dll beside "TolmakWin.dll" when that is loaded, else beside the program,
  // loaded as data. Null when missing (retried on the next call) or when the module path
  // does not fit the path buffer.
  HMODULE GetResourceModule();
  Theme* GetDefaultTheme() const { return theme_.get(); }
  ControlRegister* GetControlRegister() const { return controls_.get(); }
  FragmentRegister* GetFragmentRegister() const { return fragments_.get(); }

  // The file beside `module_file`: the folder is the path up to its last separator
  // (trailing separators dropped, a root kept).
  static std::u16string PathBeside(std::u16string_view module_file, std::u16string_view name);

 private:
  HMODULE module_ = nullptr;
  std::unique_ptr<ResLoaderTKZ> loader_;
  std::unique_ptr<Theme> theme_;
  std::unique_ptr<ControlRegister> controls_;
  std::unique_ptr<FragmentRegister> fragments_;
};

}  // namespace UiLib
