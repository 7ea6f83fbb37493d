// Which messages the engine's windows take only from their own thread or from the system, and
// why. Any local process may send or post any number to any window; the entries name what a
// handler does with a message that makes an outside copy dangerous. A handler that reads a
// pointer, or changes a window's life, adds its message here.
#pragma once

#include <cstdint>
#include <span>

#include "platform/win32.h"

namespace UiLib {

// The windows the gate keeps: the engine's own, and the system controls it hosts (their own
// messages read and write through pointers the engine never checks).
enum class GateWindowKind : uint8_t { kEngine, kSystemControl };

enum class MessageGate : uint8_t {
  // Builds or binds the window: only the system's own for this window's creation on this thread.
  kCreation,
  // Changes the window's life: sent by this thread (the system's own sends come so), or posted
  // by this thread's engine code (PostOwnMessage).
  kThisThread,
  // Carries pointers into this thread's memory: only sent by this thread; a posted copy is dropped.
  kThreadPointer,
  // Carries pointers the system copies into this process when another sends them; the system
  // refuses to post them, so a posted copy is a forgery and dropped.
  kMarshalled,
  // WM_TIMER: never sent by another thread; a posted one with an lParam other than the
  // procedure SetProcTimer named is dropped (Wine's DispatchMessage calls any lParam).
  kTimer,
  // WM_QUIT ends the thread's loop: only without a window, as PostQuitMessage makes it.
  kQuit,
  // WM_SYSCOMMAND: the shell closes and moves windows the user sees with it, so from outside
  // only a visible top-level window takes it.
  kShell,
};

struct GatedMessage {
  UINT first;
  UINT last;
  // The entry holds only at the hosted system controls (their own message ranges).
  bool system_controls_only;
  MessageGate gate;
  const char* why;
};

// The rule for `msg` at a window of `kind`, or null: the message goes through.
const GatedMessage* FindGatedMessage(UINT msg, GateWindowKind kind);
// Every entry, in table order.
std::span<const GatedMessage> GatedMessages();

}  // namespace UiLib
