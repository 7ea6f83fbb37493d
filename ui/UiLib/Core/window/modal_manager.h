// Modal windows without a local message loop: while a window has a modal manager its owner
// is disabled (counted per owner, so the last of several modal windows re-enables it), the
// window is a modal child of the owner's window object, and a message hook keeps mouse-wheel
// input away from the disabled owners.
#pragma once

#include <map>

#include "platform/win32.h"

namespace UiLib {

class CWindowWnd;

// The windows that are modal over one window; the owner refuses WM_CLOSE while it has any,
// unless it is closed by force.
class ModalChildSet {
 public:
  // A window shown modally again while its earlier manager still lives is held twice, and
  // stays a child until both managers are gone.
  void Add(CWindowWnd* window);
  // Removes one hold; nothing when absent.
  void Remove(CWindowWnd* window);
  bool HasOpenModalChildren() const { return !forced_ && !windows_.empty(); }
  void SetForced() { forced_ = true; }

 private:
  std::map<CWindowWnd*, int> windows_;
  bool forced_ = false;
};

class ModalManager {
 public:
  // Disables the owner of `window` (first manager over it) and records the modal state. A
  // null window makes a manager that does nothing.
  explicit ModalManager(CWindowWnd* window);
  // Undoes it; the owner is enabled again when its last manager goes.
  ~ModalManager();
  ModalManager(const ModalManager&) = delete;
  ModalManager& operator=(const ModalManager&) = delete;

  // The WH_GETMESSAGE hook of the UI thread, installed while any window is modal.
  static void InstallHook();
  static void UninstallHookIfIdle();

 private:
  static LRESULT CALLBACK GetMessageHook(int code, WPARAM wparam, LPARAM lparam);

  CWindowWnd* window_;
  HWND owner_;
};

}  // namespace UiLib
