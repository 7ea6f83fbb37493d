// The engine's object wrapper around one Win32 window: registers the class on first use,
// creates the window with the object as creation parameter, routes every message to the
// object's HandleMessage and tells the object when the window is gone.
#pragma once

#include <memory>

#include "platform/win32.h"
#include "ui/UiLib/Core/window/modal_manager.h"

// The A/W guard macros of these names would hide the members below.
#undef SendMessage
#undef PostMessage

namespace UiLib {

class CWindowWnd {
 public:
  CWindowWnd() = default;
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;
  // Removes the registry entry of a window that still exists and ends its modal state.
  virtual ~CWindowWnd();

  // Posts WM_CLOSE (wParam = ret); false when there is no window.
  virtual bool Close(UINT ret = IDOK);
  // A close that open modal children do not refuse.
  virtual bool ForceClose(UINT ret = IDOK);
  virtual const char16_t* GetWindowClassName() const = 0;
  // A name here makes Create register a super-class of that system class.
  virtual const char16_t* GetSuperClassName() const { return nullptr; }
  virtual UINT GetClassStyle() const { return 0; }
  // The base hands the message to the previous window procedure.
  virtual LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  // Called once after WM_NCDESTROY was handled, with the handle the window had; null for a
  // window whose creation failed before it existed.
  virtual void OnFinalMessage(HWND hwnd) {}

  // Null when the class cannot be registered or the window not created. Every failed creation
  // ends with the object's final message, once, as every window's end does: an object that
  // deletes itself there is gone when this returns null, and its creator neither touches nor
  // deletes it.
  HWND Create(HWND parent, const char16_t* name, DWORD style, DWORD ex_style, int x, int y, int cx,
              int cy, HMENU menu = nullptr);
  HWND Create(HWND parent, DWORD style, DWORD ex_style, const RECT& rc);

  HWND GetHWND() const { return hwnd_; }
  operator HWND() const { return hwnd_; }
  HWND GetOwner() const { return GetWindow(hwnd_, GW_OWNER); }

  // With `modal`, the window gets a new modal manager in place of the previous one, which
  // goes only after the new one holds the owner.
  void ShowWindow(bool show = true, bool take_focus = true, bool modal = false);
  // Shows the window and runs a local message loop, with the owner disabled, until the
  // window is gone. The wParam of the WM_CLOSE that closed it, or 0; a WM_QUIT received in
  // the loop is posted again for the outer loop.
  UINT ShowModal();
  // Created on the first call.
  ModalChildSet* GetModalChildSet();
  void CenterWindow();
  void MoveRelative(HWND other, int dx, int dy);
  // From the engine instance, else from the process's own module.
  HICON LoadIconResource(UINT id, int cx, int cy);
  void SetIcon(UINT id);
  LRESULT SendMessage(UINT msg, WPARAM wparam = 0);
  bool PostMessage(UINT msg, WPARAM wparam = 0);
  void Unsubclass();

  // The object the window registry holds for a window of a plain engine class, or null.
  static CWindowWnd* FindWindowObject(HWND hwnd);

 protected:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK SuperClassProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = nullptr;
  WNDPROC previous_proc_ = DefWindowProcW;
  bool subclassed_ = false;
  std::unique_ptr<ModalManager> modal_manager_;
  std::unique_ptr<ModalChildSet> modal_children_;

 private:
  bool RegisterWindowClass();
  bool RegisterSuperclass();
  // WM_NCDESTROY of a plain-class window.
  LRESULT FinishDestroy(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
};

// Logs one error line per window whose GWLP_USERDATA does not match the registry.
void LogWindowPtrErrorOnlyOnce(HWND hwnd, void* wrong_object);

}  // namespace UiLib
