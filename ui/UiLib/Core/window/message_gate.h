// The one gate every engine window procedure and every message loop of an engine thread passes
// through: it binds a window's object only inside the window's own creation, and lets through
// the messages of message_gate_table.h only from this thread or the system.
//
// Where a message comes from: a thread hook (WH_CALLWNDPROC) tells each send from this thread
// from one of another thread or process, nested sends included (InSendMessageEx keeps answering
// for the outermost send); a second one (WH_GETMESSAGE) sees every posted message in every loop
// of the thread, modal and system loops included, before DispatchMessage, and turns the dropped
// ones into WM_NULL. Both are installed on a thread with its first engine window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/window/message_gate_table.h"

namespace UiLib {

// What the binding holds, so that a lookup never returns another kind's object.
enum class BoundType : uint8_t {
  kWindowWnd,
  kWindowWndSuperclass,
  kTimerManager,
  kPopupShadow,
  // A system control behind the gate: the object is the control's own window procedure.
  kHostedControl,
};

// Around CreateWindowExW of one engine window on this thread: hands `object` over to that
// window's procedure, which takes it in EnterWindowProc at the system's WM_NCCREATE. Nothing
// else binds: a WM_NCCREATE sent later, or from elsewhere, changes nothing. `object` may be null
// (the window is kept by the gate without an object).
class WindowCreation {
 public:
  WindowCreation(void* object, BoundType type, GateWindowKind kind);
  ~WindowCreation();
  WindowCreation(const WindowCreation&) = delete;
  WindowCreation& operator=(const WindowCreation&) = delete;

  // Whether the window let go of its object before the creation returned: its WM_NCDESTROY
  // (a creation that failed after the window existed) or the object's end unbound it. The
  // object may be gone then, so its creator must not touch it.
  bool WindowEnded() const;

 private:
  // The frame's place among the thread's creations, which nested creations grow.
  size_t frame_;
};

// The first call of every engine window procedure. False: the message is dropped and the
// procedure returns 0 without handling it. True: *object is the window's bound object of
// `type` (null when it has none); at the system's WM_NCCREATE of a WindowCreation it is the
// object handed over, bound from here on.
bool EnterWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, BoundType type,
                     void** object);
// After the window procedure has handled an admitted WM_NCDESTROY: the binding goes.
void UnbindWindow(HWND hwnd);
// The object bound to `hwnd` as `type`, or null.
void* FindBoundObject(HWND hwnd, BoundType type);

// Puts a system control the engine created (the tooltip) behind the gate: its procedure is
// replaced by one that gates and then calls the control's own. False when it cannot be.
bool GateHostedControl(HWND hwnd);

// Posts a message the gate keeps (WM_CLOSE) as this engine's own, so that the loop lets it
// through; any other poster's copy is dropped.
bool PostOwnMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// SetTimer with a timer procedure, on a window of this thread or (null) as a thread timer: the
// system's timer carries no procedure, and the gate names `proc` in each of its WM_TIMER before
// DispatchMessage calls it. No other WM_TIMER with an lParam is dispatched on a gated thread:
// Wine's DispatchMessage calls any lParam. A window timer runs under a system id drawn at random
// (the procedure sees `id`), so another process's WM_TIMER with `id` reaches only the window
// procedure. 0 when the system refuses the timer, else its id.
UINT_PTR SetProcTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
// KillTimer for a timer SetProcTimer made; the procedure goes with it.
bool KillProcTimer(HWND hwnd, UINT_PTR id);

// Installs the gate's hooks on this thread (once; the first engine window does it).
void InstallMessageGate();

}  // namespace UiLib
