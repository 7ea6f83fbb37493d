/*
 * Keeps an owner window disabled while managers for modal windows over it live, and filters
 * mouse-wheel input meant for such owners. Constructor and destructor mirror each other over two
 * UI-thread registries: disable counts by owner handle, and live managers by window. The window
 * registry also decides the hook's lifetime, so it is updated before the hook is installed or
 * removed.
 */
#include "ui/UiLib/Core/window/modal_manager.h"

#include <map>

#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/window/window_wnd.h"

namespace UiLib {

namespace {

// UI thread only, so none of these is locked.
std::map<HWND, int>& OwnerDisableCounts() {
  static auto* counts = new std::map<HWND, int>();
  return *counts;
}

// Every window with a modal manager, with the number of its managers alive.
std::map<CWindowWnd*, int>& ModalWindows() {
  static auto* windows = new std::map<CWindowWnd*, int>();
  return *windows;
}

HHOOK g_hook = nullptr;

}  // namespace

void ModalChildSet::Add(CWindowWnd* window) { ++windows_[window]; }

// The entry is erased at zero because HasOpenModalChildren tests only whether the map is empty.
void ModalChildSet::Remove(CWindowWnd* window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  if (--it->second == 0) windows_.erase(it);
}

ModalManager::ModalManager(CWindowWnd* window)
    : window_(window),
      owner_(window != nullptr ? GetWindow(window->GetHWND(), GW_OWNER) : nullptr) {
  if (window_ == nullptr) return;
  if (CWindowWnd* owner = CWindowWnd::FindWindowObject(owner_)) {
    owner->GetModalChildSet()->Add(window_);
  }
  // Two managers over one owner take its count from 1 to 2; the first to go leaves 1 and the owner
  // stays disabled, the second reaches 0 and enables it.
  auto& counts = OwnerDisableCounts();
  auto it = counts.find(owner_);
  if (it == counts.end()) {
    counts[owner_] = 1;
    EnableWindow(owner_, FALSE);
  } else {
    ++it->second;
  }
  // The increment comes first, since InstallHook returns at once while no window is registered.
  if (++ModalWindows()[window_] == 1) InstallHook();
}

ModalManager::~ModalManager() {
  if (window_ == nullptr) return;
  // The owner's object may be gone already; the registry then no longer names it.
  if (CWindowWnd* owner = CWindowWnd::FindWindowObject(owner_)) {
    owner->GetModalChildSet()->Remove(window_);
  }
  auto& windows = ModalWindows();
  auto w = windows.find(window_);
  // A window with two managers stays registered until the second goes, so its wheel filter holds
  // that long.
  if (w != windows.end() && --w->second == 0) {
    windows.erase(w);
    if (windows.empty()) UninstallHookIfIdle();
  }
  auto& counts = OwnerDisableCounts();
  auto it = counts.find(owner_);
  if (it != counts.end() && --it->second == 0) {
    EnableWindow(owner_, TRUE);
    counts.erase(it);
  }
}

void ModalManager::InstallHook() {
  if (ModalWindows().empty() || g_hook != nullptr) return;
  EngineLog(2, "UiLib\\Core\\UIModalManager", 56, "UiLib::ModalManager::InstallHook", "ModalWindow",
            "Install hook WH_GETMESSAGE");
  g_hook = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, GetModuleHandleW(nullptr),
                             GetCurrentThreadId());
  if (g_hook == nullptr) {
    EngineLog(4, "UiLib\\Core\\UIModalManager", 62, "UiLib::ModalManager::InstallHook",
              "ModalWindow", "g_hFloatingWindowGetMsgHook error:%d",
              static_cast<int>(GetLastError()));
  }
}

void ModalManager::UninstallHookIfIdle() {
  if (!ModalWindows().empty() || g_hook == nullptr) return;
  UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
}

// Matches the message's target against the current owner of each registered window. Only a wheel
// message addressed to the owner itself is blanked; other messages pass through unchanged.
LRESULT CALLBACK ModalManager::GetMessageHook(int code, WPARAM wparam, LPARAM lparam) {
  auto* msg = reinterpret_cast<MSG*>(lparam);
  if (code >= 0 && msg != nullptr && msg->message == WM_MOUSEWHEEL && msg->hwnd != nullptr) {
    for (const auto& [window, managers] : ModalWindows()) {
      if (GetWindow(window->GetHWND(), GW_OWNER) != msg->hwnd) continue;
      // The other hooks run first and still see the wheel message; the loop then retrieves
      // WM_NULL.
      CallNextHookEx(g_hook, code, wparam, lparam);
      // The disabled owner must not scroll under its modal window.
      msg->message = WM_NULL;
      return 1;
    }
  }
  return CallNextHookEx(g_hook, code, wparam, lparam);
}

}  // namespace UiLib
