// A skinned window built from a layout the test serves, with the standard controls, driven as
// a user drives it: keys and clicks posted to the window and run through the engine's own
// message translation.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/window/window_impl_base.h"
#include "ui/controls/register_controls.h"
#include "ui/controls/testing/engine_pump.h"

namespace UiLib::testing {

struct Note {
  std::string type;
  std::string sender;
};

class SkinWindow : public WindowImplBase {
 public:
  // Serves `layout` as the window's skin file.
  explicit SkinWindow(std::string layout) {
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    RegisterStandardControls();
    Files()[u"skin.xml"] = std::move(layout);
    SetLayoutFileReader([](const CUiString& name, std::string* bytes) {
      auto it = Files().find(name.GetData());
      if (it == Files().end()) return false;
      *bytes = it->second;
      return true;
    });
  }
  ~SkinWindow() override {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    SetLayoutFileReader(nullptr);
  }
  const char16_t* GetWindowClassName() const override { return u"PavokeSkinWindowTest"; }
  CUiString GetSkinFolder() override { return CUiString(); }
  CUiString GetSkinFile() override { return u"skin.xml"; }
  void Notify(UiNotification& msg) override {
    notes.push_back({msg.sType.ToUtf8(),
                     msg.pSender != nullptr ? msg.pSender->GetName().ToUtf8() : std::string()});
    WindowImplBase::Notify(msg);
  }

  // Shown, laid out and painted once (the paint gives the first tab stop the focus).
  HWND Open() {
    HWND hwnd = Create(nullptr, u"skin", WS_POPUP | WS_VISIBLE, 0, 100, 100, 0, 0);
    if (hwnd == nullptr) return nullptr;
    ::SetFocus(hwnd);
    Pump();
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    return hwnd;
  }
  // Open, then moved topmost to a place of its own at (x, y) in screen pixels.
  HWND OpenAt(int x, int y) {
    HWND hwnd = Open();
    if (hwnd == nullptr) return nullptr;
    SetWindowPos(hwnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    Pump();
    return hwnd;
  }
  template <typename T = CControlUI>
  T* Find(const char16_t* name) {
    return static_cast<T*>(pm_.FindControl(name));
  }
  std::string Focused() const {
    CControlUI* focus = pm_.GetFocus();
    return focus != nullptr ? focus->GetName().ToUtf8() : std::string("<none>");
  }
  int Count(const std::string& type, const std::string& sender) const {
    int n = 0;
    for (const Note& note : notes) n += note.type == type && note.sender == sender;
    return n;
  }

  // A key pressed and released where the keyboard focus is, with Shift held when asked.
  void Press(UINT vk, bool shift = false) {
    BYTE keys[256] = {};
    if (shift) keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    HWND target = ::GetFocus() != nullptr ? ::GetFocus() : hwnd_;
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, vk, 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000u);
    Pump();
    SetKeyboardState(std::vector<BYTE>(256, 0).data());
  }
  // A left click at the centre of a control.
  void Click(CControlUI* control) {
    const RECT r = control->GetPos();
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(hwnd_, WM_MOUSEMOVE, 0, at);
    PostMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(hwnd_, WM_LBUTTONUP, 0, at);
    Pump();
  }
  // Runs what is queued as the engine's message loop does.
  static void Pump() { PumpEngine(); }

  std::vector<Note> notes;

 private:
  static std::map<std::u16string, std::string>& Files() {
    static std::map<std::u16string, std::string> files;
    return files;
  }
};

}  // namespace UiLib::testing
