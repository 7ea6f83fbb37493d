// Which messages the engine's windows take only from their own thread or from the system, and
// why. Any local process may send or post any number to any window; the entries name what a
// handler does with a message that makes an outside copy dangerous. A handler that reads a
// pointer, or changes a window's life, adds its message here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/win32.h"

namespace UiLib {

// The engine's own message numbers that the gate keeps.
// Reflection: a parent hands a child's notification back to the child as kReflectBase + the
// notification's message.
constexpr UINT kReflectBase = 0x2000;
constexpr UINT kReflectLast = 0x2FFF;
// The shadow owner's paint request: a device context and a rectangle of the sender's.
constexpr UINT kShadowPaintRequest = 3054;
// The longest WM_SETTEXT another thread or process may send (in UTF-16 units). Wine's own cost
// of a window text grows steeply past 256K units (512K held the thread for over a minute); no
// title or field of the engine comes near this.
constexpr size_t kMaxOutsideTextUnits = 64 * 1024;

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
  // WM_TIMER: never sent by another thread; a posted one with an lParam is dropped at the
  // engine's windows (Wine's DispatchMessage calls any lParam; the engine's system timers carry
  // none), and at an engine window only an id SetEngineTimer or SetProcTimer drew passes.
  kTimer,
  // WM_QUIT ends the thread's loop: only without a window, as PostQuitMessage makes it.
  kQuit,
  // WM_SYSCOMMAND: from outside only what a user's shell sends to a window the user sees
  // (close, minimise, restore), and only to a visible top-level window made with a system menu
  // or a minimise box; never a modal move or size loop, never to a helper window.
  kShell,
  // WM_SETTEXT: the system copies the text; from outside only up to kMaxOutsideTextUnits.
  kText,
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
// Every entry, ordered by message number, no two overlapping.
std::span<const GatedMessage> GatedMessages();

}  // namespace UiLib
