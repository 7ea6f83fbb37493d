/*
 * Ties a C++ object to a Win32 window from class registration to the last message. Create
 * registers the class and makes the window; the static window procedures get the object from the
 * window binding and pass messages on to HandleMessage, whose base version ends in previous_proc_.
 * On WM_NCDESTROY the binding goes, hwnd_ is cleared and OnFinalMessage runs last, because an
 * object may delete itself there. Closing is a posted request, so the object lives on after Close
 * returns. ShowModal runs its own message loop on top of this.
 */
#include "ui/UiLib/Core/window/window_wnd.h"

#include <string>
#include <unordered_set>

#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/window/message_gate.h"
#include "ui/UiLib/Core/window/modal_manager.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/window_center.h"
#include "platform/utf.h"

namespace UiLib {

namespace {

// Allocated once and not freed, so a message that arrives during static destruction at process
// exit still finds a valid set.
std::unordered_set<HWND>& LoggedWindows() {
  static auto* logged = new std::unordered_set<HWND>();
  return *logged;
}

// The format shows handles and objects as 32-bit hex numbers.
unsigned Low32(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// wrong_object is what the window's user data held; the object shown as correct is looked up in
// the registry here. The class name buffer starts zeroed, so a failed GetClassNameW logs an empty
// name.
void LogWindowPtrErrorOnlyOnce(HWND hwnd, void* wrong_object) {
  if (LoggedWindows().count(hwnd) != 0) return;
  char16_t class_name[256] = {};
  GetClassNameW(hwnd, class_name, 256);
  EngineLog(4, "UiLib\\Core\\UIBase", 163, "UiLib::LogWindowPtrErrorOnlyOnce", "WindowPtrWrong",
            "window ptr is wrong HWND : 0x%x,window ptr : 0x%x , correct window ptr is 0x%x , "
            "window class name : %s",
            Low32(hwnd), Low32(wrong_object), Low32(CWindowWnd::FindWindowObject(hwnd)),
            pavoke::platform::Utf16ToUtf8(class_name).c_str());
  LoggedWindows().insert(hwnd);
}

// Does not destroy the window. An owner that wants it gone calls DestroyWindow before deleting the
// object, while the messages of the destruction can still reach it.
CWindowWnd::~CWindowWnd() {
  // Later messages of a window that outlives its object must not reach it.
  if (hwnd_ != nullptr && IsWindow(hwnd_)) UnbindWindow(hwnd_);
  modal_children_.reset();
  modal_manager_.reset();
}

bool CWindowWnd::Close(UINT ret) {
  if (hwnd_ == nullptr || !IsWindow(hwnd_)) return false;
  return PostOwnMessage(hwnd_, WM_CLOSE, ret, 0);
}

// The set of modal children exists only once GetModalChildSet was called, so without one there is
// nothing to force and this is a plain Close.
bool CWindowWnd::ForceClose(UINT ret) {
  if (modal_children_) modal_children_->SetForced();
  return Close(ret);
}

ModalChildSet* CWindowWnd::GetModalChildSet() {
  if (!modal_children_) modal_children_ = std::make_unique<ModalChildSet>();
  return modal_children_.get();
}

// Uses hwnd_, not a parameter, so it depends on WM_NCCREATE having stored the handle before any
// message is passed here.
LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  return CallWindowProcW(previous_proc_, hwnd_, msg, wparam, lparam);
}

// A class that is already registered counts as success, which lets a second window of the same
// class be created. No background brush is set, so DefWindowProcW does not erase the background
// for these windows.
bool CWindowWnd::RegisterWindowClass() {
  WNDCLASSW wc{};
  wc.style = GetClassStyle();
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = CPaintManagerUI::GetInstance();
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = GetWindowClassName();
  return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Looks for the base class among the system's classes first, then among those of the engine
// instance. It runs for each object, even if the class exists already, because previous_proc_ is a
// member and each object needs its own copy.
bool CWindowWnd::RegisterSuperclass() {
  HINSTANCE instance = CPaintManagerUI::GetInstance();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (!GetClassInfoExW(nullptr, GetSuperClassName(), &wc) &&
      !GetClassInfoExW(instance, GetSuperClassName(), &wc)) {
    return false;
  }
  // Must be saved before lpfnWndProc is replaced; otherwise HandleMessage would call
  // SuperClassProc again without end.
  previous_proc_ = wc.lpfnWndProc;
  wc.lpfnWndProc = SuperClassProc;
  wc.hInstance = instance;
  wc.lpszClassName = GetWindowClassName();
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND parent, const char16_t* name, DWORD style, DWORD ex_style, int x,
                        int y, int cx, int cy, HMENU menu) {
  const bool registered =
      GetSuperClassName() != nullptr ? RegisterSuperclass() : RegisterWindowClass();
  if (!registered) {
    OnFinalMessage(nullptr);
    return nullptr;
  }
  const bool superclass = GetSuperClassName() != nullptr;
  // A super-class wraps a system control, whose own messages the gate keeps from outside.
  const WindowCreation creation(
      this, superclass ? BoundType::kWindowWndSuperclass : BoundType::kWindowWnd,
      superclass ? GateWindowKind::kSystemControl : GateWindowKind::kEngine);
  // WM_NCCREATE arrives inside this call and sets hwnd_, so handlers of WM_CREATE can already use
  // the handle although Create has not returned.
  const HWND hwnd = CreateWindowExW(ex_style, GetWindowClassName(), name, style, x, y, cx, cy,
                                    parent, menu, CPaintManagerUI::GetInstance(), this);
  // A window that failed after it existed (WM_CREATE returned -1) had its final message inside
  // CreateWindowExW, where a self-deleting object went: nothing of it is touched again.
  if (creation.WindowEnded()) return nullptr;
  // No window came into being, so no WM_NCDESTROY will deliver the final message; it is sent from
  // here. The object may be gone afterwards, hence the immediate return.
  if (hwnd == nullptr) {
    OnFinalMessage(nullptr);
    return nullptr;
  }
  hwnd_ = hwnd;
  return hwnd;
}

// Turns edges into a size: {10, 20, 110, 70} becomes position 10, 20 with width 100 and height 50.
HWND CWindowWnd::Create(HWND parent, DWORD style, DWORD ex_style, const RECT& rc) {
  return Create(parent, nullptr, style, ex_style, rc.left, rc.top, rc.right - rc.left,
                rc.bottom - rc.top, nullptr);
}

void CWindowWnd::ShowWindow(bool show, bool take_focus, bool modal) {
  if (!IsWindow(hwnd_)) return;
  ::ShowWindow(hwnd_, !show ? SW_HIDE : take_focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
  if (modal) {
    // The old manager goes after the new one counts, so the owner's count never drops to 0.
    auto next = std::make_unique<ModalManager>(this);
    // After the swap, `next` holds the previous manager and destroys it at the end of this block.
    modal_manager_.swap(next);
  }
}

UINT CWindowWnd::ShowModal() {
  // hwnd_ is cleared when the window goes, so the loop watches its own copy.
  HWND hwnd = hwnd_;
  HWND owner = GetWindow(hwnd, GW_OWNER);
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  EnableWindow(owner, FALSE);
  UINT result = 0;
  bool quit = false;
  MSG msg{};
  while (IsWindow(hwnd)) {
    // Follows GetMessage: 0 stands for WM_QUIT, a negative value for an error.
    const BOOL got = GetGatedMessage(&msg);
    if (got == 0) {
      quit = true;
      break;
    }
    if (got < 0) break;
    // Only a posted WM_CLOSE passes through the queue and is seen here. Close(IDCANCEL) posts
    // wParam 2, so ShowModal returns 2; a window destroyed in another way leaves the result 0.
    if (msg.message == WM_CLOSE && msg.hwnd == hwnd) {
      result = static_cast<UINT>(msg.wParam);
      // The owner is enabled before the dispatch below destroys the window. Were it still disabled
      // then, Windows would activate some other window instead.
      EnableWindow(owner, TRUE);
      SetFocus(owner);
    }
    if (CPaintManagerUI::TranslateMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Repeated for the exits that saw no WM_CLOSE: a direct DestroyWindow, WM_QUIT or an error.
  EnableWindow(owner, TRUE);
  SetFocus(owner);
  // The loop stopped right at WM_QUIT, so msg still carries its exit code.
  if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
  return result;
}

// Centres on the owner, or on the monitor's work area if there is none. The monitor is the one
// nearest the owner, so a dialog opens on the owner's screen.
void CWindowWnd::CenterWindow() {
  RECT dlg{};
  GetWindowRect(hwnd_, &dlg);
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(owner ? owner : hwnd_, MONITOR_DEFAULTTONEAREST), &info);
  const RECT area = info.rcWork;
  RECT center = area;
  if (owner != nullptr) GetWindowRect(owner, &center);
  const int x = CenterCoordinate(center.left, center.right, area.left, area.right,
                                 dlg.right - dlg.left, GetSystemMetrics(SM_CXSCREEN));
  const int y = CenterCoordinate(center.top, center.bottom, area.top, area.bottom,
                                 dlg.bottom - dlg.top, GetSystemMetrics(SM_CYSCREEN));
  // SWP_NOSIZE makes the two -1 sizes irrelevant.
  SetWindowPos(hwnd_, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Offsets count from the top left corner of `other` in screen coordinates: with `other` at 100,
// 200, offsets 10 and -5 give 110, 195.
void CWindowWnd::MoveRelative(HWND other, int dx, int dy) {
  if (other == nullptr) return;
  RECT rc{};
  GetWindowRect(other, &rc);
  SetWindowPos(hwnd_, nullptr, rc.left + dx, rc.top + dy, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
}

// LR_SHARED leaves the icon with the system, so callers must not destroy it. The second lookup is
// skipped when both modules are the same, as it would fail again.
HICON CWindowWnd::LoadIconResource(UINT id, int cx, int cy) {
  HINSTANCE engine = CPaintManagerUI::GetInstance();
  auto icon =
      static_cast<HICON>(LoadImageW(engine, MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_SHARED));
  HMODULE own = GetModuleHandleW(nullptr);
  if (icon == nullptr && own != engine) {
    icon = static_cast<HICON>(LoadImageW(own, MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_SHARED));
  }
  return icon;
}

// Big and small icons are loaded separately at the system's sizes. An id found in neither module
// gives null, and WM_SETICON with null removes the current icon.
void CWindowWnd::SetIcon(UINT id) {
  HICON big = LoadIconResource(id, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  HICON small_icon =
      LoadIconResource(id, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wparam) {
  return SendMessageW(hwnd_, msg, wparam, 0);
}

bool CWindowWnd::PostMessage(UINT msg, WPARAM wparam) {
  return PostOwnMessage(hwnd_, msg, wparam, 0);
}

void CWindowWnd::Unsubclass() {
  if (!IsWindow(hwnd_) || !subclassed_) return;
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_proc_));
  previous_proc_ = DefWindowProcW;
  subclassed_ = false;
}

// The binding stores an untyped pointer, so the kind is part of the lookup; a super-class window
// is bound under another kind and gives null.
CWindowWnd* CWindowWnd::FindWindowObject(HWND hwnd) {
  return static_cast<CWindowWnd*>(FindBoundObject(hwnd, BoundType::kWindowWnd));
}

// The previous procedure runs first, while handle and binding are intact. Unsubclass must come
// before hwnd_ is cleared, since it tests that handle. With hwnd_ null, a destructor run from
// OnFinalMessage does not unbind again, and after that call only locals are used.
LRESULT CWindowWnd::FinishDestroy(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  const LRESULT result = CallWindowProcW(previous_proc_, hwnd, msg, wparam, lparam);
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  UnbindWindow(hwnd);
  if (subclassed_) Unsubclass();
  hwnd_ = nullptr;
  OnFinalMessage(hwnd);
  return result;
}

// Dispatches by the bound object; the user data is a second copy, compared only to log a mismatch.
// WM_NCDESTROY goes to FinishDestroy and never to HandleMessage, so a derived class does its last
// cleanup in OnFinalMessage.
LRESULT CALLBACK CWindowWnd::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  void* object = nullptr;
  if (!EnterWindowProc(hwnd, msg, wparam, lparam, BoundType::kWindowWnd, &object)) return 0;
  auto* self = static_cast<CWindowWnd*>(object);
  if (msg == WM_NCCREATE) {
    if (self != nullptr) {
      self->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  } else {
    // The user data is the window's, which any process may write: the binding decides.
    auto* stored = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (stored != self) LogWindowPtrErrorOnlyOnce(hwnd, stored);
    if (msg == WM_NCDESTROY) {
      if (self == nullptr) return DefWindowProcW(hwnd, msg, wparam, lparam);
      return self->FinishDestroy(hwnd, msg, wparam, lparam);
    }
  }
  return self != nullptr ? self->HandleMessage(msg, wparam, lparam)
                         : DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Like WindowProc, but without writing or comparing user data. A message the gate refuses ends
// here with 0.
LRESULT CALLBACK CWindowWnd::SuperClassProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  void* object = nullptr;
  if (!EnterWindowProc(hwnd, msg, wparam, lparam, BoundType::kWindowWndSuperclass, &object)) {
    return 0;
  }
  auto* self = static_cast<CWindowWnd*>(object);
  if (msg == WM_NCCREATE) {
    if (self != nullptr) self->hwnd_ = hwnd;
  } else if (msg == WM_NCDESTROY) {
    if (self == nullptr) return DefWindowProcW(hwnd, msg, wparam, lparam);
    // The wrapped control's own procedure must see WM_NCDESTROY, as that is where it frees its
    // state.
    const LRESULT result = CallWindowProcW(self->previous_proc_, hwnd, msg, wparam, lparam);
    if (self->subclassed_) self->Unsubclass();
    UnbindWindow(hwnd);
    self->hwnd_ = nullptr;
    self->OnFinalMessage(hwnd);
    return result;
  }
  return self != nullptr ? self->HandleMessage(msg, wparam, lparam)
                         : DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace UiLib
