// The one gate every engine window procedure and every message loop of an engine thread passes
// through: it binds a window's object only inside the window's own creation, and lets through
// the messages of message_gate_table.h only from this thread or the system.
//
// Where a message comes from, at no cost to this thread's own messages:
// - Sent: InSendMessageEx reads the thread's own state and answers, without a request to the
//   wineserver, whether the thread is inside another thread's send. The first engine procedure
//   entered then takes the message as that send; from there until the send is over a
//   WH_CALLWNDPROC hook tells this thread's nested sends (the system's own among them) from
//   further sends of others, since InSendMessageEx keeps answering for the outer send. A thread
//   hook costs three wineserver requests per message, so it stands only while such a send lasts.
// - Posted: the engine's own loops (GetGatedMessage, CPaintManagerUI::TranslateMessage) and the
//   system's modal loops that call CallMsgFilter (dialogs and message boxes, the move and size
//   loop), through a WH_MSGFILTER hook that no other loop calls, screen each message before
//   DispatchMessage. A loop of another component that calls neither dispatches unscreened.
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
  // A window without an object of its own: the gate's carrier of the thread timers of
  // SetProcTimer(nullptr, ...), the event hub's dispatch window.
  kTimerHost,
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

// The first call of every engine window procedure. False: the message is dropped (or, for a
// timer with a procedure, already handled) and the procedure returns 0. True: *object is the
// window's bound object of `type` (null when it has none); at the system's WM_NCCREATE of a
// WindowCreation it is the object handed over, bound from here on. For an engine timer's
// WM_TIMER, `wparam` becomes the id its owner named.
bool EnterWindowProc(HWND hwnd, UINT msg, WPARAM& wparam, LPARAM lparam, BoundType type,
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

// Whether a message a loop of this thread retrieved may reach DispatchMessage. Messages of
// windows the engine does not own, and thread messages other than a WM_QUIT posted to a window,
// always may. Asking twice for the same retrieval answers the same.
bool AdmitPostedMessage(const MSG& msg);
// GetMessageW on the thread's queue that retrieves only admitted messages: > 0 a message, 0 the
// thread's WM_QUIT, -1 a failure.
BOOL GetGatedMessage(MSG* msg);

// A timer of an engine window (of this thread): the system's timer runs under an id drawn at
// random, which no other process can name, and the window procedure sees `id`. A WM_TIMER at an
// engine window that names no such timer is dropped. 0 when the system refuses the timer, else
// non-zero (`id`, or 1 for an id of 0).
UINT_PTR SetEngineTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms);
bool KillEngineTimer(HWND hwnd, UINT_PTR id);

// SetTimer with a timer procedure, on an engine window of this thread or (null) as a thread
// timer. The system's timer carries no procedure (Wine's DispatchMessage calls any lParam of a
// WM_TIMER): the gate calls `proc` at the window procedure, with `id` for a window timer. A
// thread timer lives on a window of the gate's own under an id drawn at random, returned here
// and handed to `proc` (whose window is null). 0 when the system refuses the timer.
UINT_PTR SetProcTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
// KillTimer for a timer SetProcTimer made; the procedure goes with it.
bool KillProcTimer(HWND hwnd, UINT_PTR id);

// Installs the gate's modal-loop hook on this thread (once; the first engine window does it).
void InstallMessageGate();

}  // namespace UiLib
