/*
 * Holds the sorted list of window messages that need a check on where they come from, and looks up
 * the rule for a given message. The lookup only names the rule; applying it is left to the caller.
 * Some entries hold for both kinds of window, others only for hosted system controls, whose
 * private message numbers may mean something else at an engine window. The lookup relies on the
 * order of the entries, so a new one has to go in at its numeric place without overlapping its
 * neighbours.
 */
#include "ui/UiLib/Core/window/message_gate_table.h"

namespace UiLib {

namespace {

// Shares the timer rule with WM_TIMER but has its own entry, because the two numbers are not
// adjacent.
constexpr UINT kSysTimer = 0x0118;
// Both ends of a range are included, so the entry built from these two constants covers five
// numbers, 0x02E0 to 0x02E4.
constexpr UINT kDpiChangedFirst = 0x02E0;  // WM_DPICHANGED
constexpr UINT kDpiChangedLast = 0x02E4;   // WM_GETDPISCALEDSIZE
// This range is checked only at system controls; at an engine window the same numbers pass without
// a rule.
constexpr UINT kEditFirst = 0x00B0;        // EM_GETSEL
constexpr UINT kEditLast = 0x00FF;

// Shared by three entries that together span WM_USER to WM_APP - 1. They are split around the
// shadow paint request (3054) and the reflected range (0x2000 to 0x2FFF), which have entries of
// their own that hold at engine windows too.
constexpr char kControlsOwn[] =
    "the hosted controls' own messages (tooltip, date picker, edit, common controls) read and "
    "write through their pointers";

// Ordered by message number, no two overlapping (a test checks it).
constexpr GatedMessage kTable[] = {
    {WM_CREATE, WM_CREATE, false, MessageGate::kCreation,
     "builds the window's control tree, filters and notifiers"},
    {WM_DESTROY, WM_DESTROY, false, MessageGate::kThisThread,
     "tears down the paint manager's state of the window"},
    {WM_SETREDRAW, WM_SETREDRAW, false, MessageGate::kThisThread, "stops the window's painting"},
    {WM_SETTEXT, WM_SETTEXT, false, MessageGate::kText,
     "writes the window's text, whose cost grows steeply with its length"},
    {WM_GETTEXT, WM_GETTEXT, false, MessageGate::kMarshalled, "writes the text buffer"},
    {WM_CLOSE, WM_CLOSE, false, MessageGate::kThisThread,
     "closes the window; the timer window's end stops every animation"},
    {WM_QUIT, WM_QUIT, false, MessageGate::kQuit, "ends the message loop"},
    {WM_GETMINMAXINFO, WM_GETMINMAXINFO, false, MessageGate::kMarshalled,
     "writes the window's size limits"},
    {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, false, MessageGate::kMarshalled,
     "read and change the window's placement"},
    {WM_COPYDATA, WM_COPYDATA, false, MessageGate::kMarshalled,
     "the input method's channel to the hub: the system copies its data"},
    {WM_NOTIFY, WM_NOTIFY, false, MessageGate::kThreadPointer,
     "reads the notification header and reflects it to the sending child"},
    {WM_CONTEXTMENU, WM_CONTEXTMENU, true, MessageGate::kThisThread,
     "opens the control's own context menu, a modal loop until someone dismisses it"},
    {WM_NCCREATE, WM_NCCREATE, false, MessageGate::kCreation,
     "binds the window's object from the creation parameters"},
    {WM_NCDESTROY, WM_NCDESTROY, false, MessageGate::kThisThread,
     "unbinds and frees the window's object"},
    {WM_NCCALCSIZE, WM_NCCALCSIZE, false, MessageGate::kMarshalled,
     "writes the client area's rectangles"},
    {WM_GETDLGCODE, WM_GETDLGCODE, false, MessageGate::kMarshalled, "reads the message it names"},
    {kEditFirst, kEditLast, true, MessageGate::kThreadPointer,
     "the edit's own messages read and write buffers, one calls a word-break procedure"},
    {WM_SYSCOMMAND, WM_SYSCOMMAND, false, MessageGate::kShell,
     "closes, minimises, moves and sizes the window on the user's behalf; moving and sizing "
     "run a modal loop"},
    {WM_TIMER, WM_TIMER, false, MessageGate::kTimer, "steps timers; a posted one calls its lParam"},
    {kSysTimer, kSysTimer, false, MessageGate::kTimer, "the system's timers, called alike"},
    {WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, false, MessageGate::kThreadPointer,
     "a child's device context, reflected to the child"},
    {WM_IME_CONTROL, WM_IME_CONTROL, false, MessageGate::kThreadPointer,
     "the input method's requests read and write their structures"},
    {WM_IME_REQUEST, WM_IME_REQUEST, false, MessageGate::kThreadPointer,
     "the input method's requests read and write their structures"},
    {kDpiChangedFirst, kDpiChangedLast, false, MessageGate::kThisThread,
     "rescales the window and reads the suggested rectangle; the hub ends the program on it"},
    {WM_USER, kShadowPaintRequest - 1, true, MessageGate::kThreadPointer, kControlsOwn},
    {kShadowPaintRequest, kShadowPaintRequest, false, MessageGate::kThreadPointer,
     "the shadow owner's paint request: a device context and a rectangle"},
    {kShadowPaintRequest + 1, kReflectBase - 1, true, MessageGate::kThreadPointer, kControlsOwn},
    {kReflectBase, kReflectLast, false, MessageGate::kThreadPointer,
     "reflected notifications carry the parent's pointers and device contexts"},
    {kReflectLast + 1, WM_APP - 1, true, MessageGate::kThreadPointer, kControlsOwn},
};

}  // namespace

// Message 1100 falls in the range from WM_USER to 3053: a system control gets the kThreadPointer
// rule, an engine window gets null. Message 3054 has a rule at both. The returned pointer refers
// to the static table and is not to be freed.
const GatedMessage* FindGatedMessage(UINT msg, GateWindowKind kind) {
  for (const GatedMessage& entry : kTable) {
    // WM_PAINT (0x000F), for example, passes the entry for WM_GETTEXT (0x000D) and stops at
    // WM_CLOSE (0x0010). An entry placed out of order could be missed because of this early exit.
    if (msg < entry.first) return nullptr;  // ordered: no later entry covers it
    if (msg > entry.last) continue;
    // The search can end here because no two entries overlap, so no other one could hold for this
    // message.
    if (entry.system_controls_only && kind != GateWindowKind::kSystemControl) return nullptr;
    return &entry;
  }
  // Reached by numbers above the last entry, that is from WM_APP upwards; they have no rule at
  // either kind of window.
  return nullptr;
}

// The span only views the table, which has static storage, so it stays valid for as long as the
// program runs.
std::span<const GatedMessage> GatedMessages() { return kTable; }

}  // namespace UiLib
