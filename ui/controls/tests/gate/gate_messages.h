// The message numbers the message gate's tests deliver from another process.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace UiLib::testing {

// The numbers the engine's and the controls' window procedures name.
inline std::vector<UINT> NamedMessages() {
  // Any message a window procedure starts to handle has to be added here: outside the ranges
  // below, GateMessages takes only every fifth number, so WM_CLOSE (16) would be passed over
  // without its entry. Order and repeats don't matter, since the result goes into a set.
  std::vector<UINT> named = {WM_NULL,
                             WM_CREATE,
                             WM_DESTROY,
                             WM_MOVE,
                             WM_SIZE,
                             WM_ACTIVATE,
                             WM_SETFOCUS,
                             WM_KILLFOCUS,
                             WM_SETREDRAW,
                             WM_SETTEXT,
                             WM_GETTEXT,
                             WM_PAINT,
                             WM_CLOSE,
                             WM_QUIT,
                             WM_ERASEBKGND,
                             WM_SETCURSOR,
                             WM_MOUSEACTIVATE,
                             WM_GETMINMAXINFO,
                             WM_WINDOWPOSCHANGING,
                             WM_WINDOWPOSCHANGED,
                             WM_COPYDATA,
                             WM_NOTIFY,
                             WM_CONTEXTMENU,
                             WM_GETOBJECT,
                             WM_NCCREATE,
                             WM_NCDESTROY,
                             WM_NCCALCSIZE,
                             WM_NCHITTEST,
                             WM_NCPAINT,
                             WM_NCACTIVATE,
                             WM_KEYDOWN,
                             WM_KEYUP,
                             WM_CHAR,
                             WM_SYSKEYDOWN,
                             WM_SYSCHAR,
                             WM_COMMAND,
                             WM_SYSCOMMAND,
                             WM_TIMER,
                             0x0118 /* WM_SYSTIMER */,
                             WM_CTLCOLOREDIT,
                             WM_CTLCOLORSTATIC,
                             WM_MOUSEMOVE,
                             WM_LBUTTONDOWN,
                             WM_LBUTTONUP,
                             WM_LBUTTONDBLCLK,
                             WM_RBUTTONDOWN,
                             WM_MOUSEWHEEL,
                             WM_TOUCH,
                             WM_IME_CONTROL,
                             WM_IME_REQUEST,
                             WM_MOUSEHOVER,
                             WM_MOUSELEAVE,
                             WM_PRINT,
                             WM_PRINTCLIENT,
                             WM_DPICHANGED,
                             0x02E2,
                             0x02E3,
                             0x02E4,
                             WM_APP + 1 /* cleanup */,
                             0x2000 + WM_NOTIFY,
                             0x2000 + WM_COMMAND,
                             0x2000 + WM_CTLCOLOREDIT,
                             0x2000 + WM_CTLCOLORSTATIC,
                             3054 /* the shadow owner's paint request */};
  return named;
}

// What the gate's tests deliver: the named numbers, the edit's and the hosted common controls'
// ranges, the system's sampled, and `extra` (a window's own). PAVOKE_GATE_MESSAGES="0x10,0x113"
// tries only those, to look at one failure at a time.
inline std::vector<UINT> GateMessages(std::initializer_list<UINT> extra = {}) {
  // The set drops numbers that several sources share, such as WM_NULL, which is both named and
  // sampled, and yields them in ascending order, which is the order the tests deliver them in.
  std::set<UINT> all;
  char16_t only[512] = {};
  // The call returns 0 for an unset or empty variable, and the full list is built then. The buffer
  // holds 511 characters and the terminator.
  if (GetEnvironmentVariableW(u"PAVOKE_GATE_MESSAGES", only, 512) != 0) {
    const std::string text(only, only + std::char_traits<char16_t>::length(only));
    for (size_t at = 0; at < text.size();) {
      size_t used = 0;
      // Base 0 takes hexadecimal with 0x, octal with a leading 0, and decimal otherwise. Text that
      // is no number makes stoul throw.
      all.insert(static_cast<UINT>(std::stoul(text.substr(at), &used, 0)));
      // Steps over the number and one separator. With "0x10,0x113" the first pass uses 4
      // characters and moves to 5; the second uses 5 and moves to 11, past the length of 10, which
      // ends the loop.
      at += used + 1;
    }
    // A chosen list replaces everything, `extra` included.
    return {all.begin(), all.end()};
  }
  for (UINT m : NamedMessages()) all.insert(m);
  for (UINT m : extra) all.insert(m);
  for (UINT m = EM_GETSEL; m <= 0x00DA; ++m) all.insert(m);            // the edit's own
  for (UINT m = WM_USER + 1; m <= WM_USER + 0x40; ++m) all.insert(m);  // TTM_*
  for (UINT m = 0x1000; m <= 0x1010; ++m) all.insert(m);               // DTM_*, MCM_*
  // The named 0x2000 + WM_* numbers lie above this range (0x2000 + WM_NOTIFY is 0x204E), so they
  // depend on their own entries.
  for (UINT m = 0x2001; m <= 0x200C; ++m) all.insert(m);               // CCM_*
  // Gives 0, 5, 10 and so on up to 1020, 205 numbers. A smaller step costs time: the
  // foreign-message test makes 80 deliveries per number, to ten windows with four value pairs,
  // each posted and sent.
  for (UINT m = WM_NULL; m <= WM_USER; m += 5) all.insert(m);          // the system's, sampled
  return {all.begin(), all.end()};
}

}  // namespace UiLib::testing
