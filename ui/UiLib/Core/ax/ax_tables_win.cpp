/*
 * Translates engine role, state and event numbers into MSAA and IAccessible2 constants, with no
 * state kept between calls. Roles and events are one-to-one or many-to-one switches with a
 * fallback for unlisted numbers, while states are translated bit by bit. One engine state word is
 * split over two functions that handle different bits, so a caller that wants the full picture has
 * to call both.
 */
#include "ui/UiLib/Core/ax/ax_tables.h"

#include "platform/win32.h"
#include "ui/UiLib/Core/ax/ax_ia2.h"

namespace UiLib {

// Several engine roles share one result, so the mapping cannot be reversed: 0, 16 and 43 all
// become panes. The gaps at 10 and 27, negative numbers and anything above 66 end in the default.
int32_t MsaaRoleFromEngineRole(int32_t role) {
  switch (role) {
    case 0:
    case 16:
    case 43:
    case 46:
    case 50:
    case 65:
    case 66:
      return ROLE_SYSTEM_PANE;
    case 1:
    case 2:
      return ROLE_SYSTEM_ALERT;
    case 3:
      return ROLE_SYSTEM_APPLICATION;
    case 4:
    case 62:
      return ROLE_SYSTEM_PUSHBUTTON;
    case 5:
    case 21:
      return ROLE_SYSTEM_GRAPHIC;
    case 6:
    case 22:
    case 48:
    case 52:
    case 61:
      return ROLE_SYSTEM_TEXT;
    case 7:
      return ROLE_SYSTEM_CARET;
    case 8:
    case 24:
      return ROLE_SYSTEM_CELL;
    case 9:
    case 56:
      return ROLE_SYSTEM_CHECKBUTTON;
    case 11:
    case 25:
      return ROLE_SYSTEM_COLUMN;
    case 12:
      return ROLE_SYSTEM_COLUMNHEADER;
    case 13:
    case 14:
      return ROLE_SYSTEM_COMBOBOX;
    case 15:
      return ROLE_SYSTEM_DROPLIST;
    case 17:
    case 20:
    case 42:
    case 45:
    case 51:
      return ROLE_SYSTEM_GROUPING;
    case 18:
      return ROLE_SYSTEM_DIALOG;
    case 19:
    case 23:
    case 60:
      return ROLE_SYSTEM_TABLE;
    case 26:
    case 47:
      return ROLE_SYSTEM_ROW;
    case 28:
    case 29:
    case 31:
      return ROLE_SYSTEM_LIST;
    case 30:
    case 32:
      return ROLE_SYSTEM_LISTITEM;
    case 33:
    case 55:
      return ROLE_SYSTEM_STATICTEXT;
    case 34:
    case 36:
    case 41:
      return ROLE_SYSTEM_MENUPOPUP;
    case 35:
      return ROLE_SYSTEM_MENUBAR;
    case 37:
    case 38:
    case 39:
    case 40:
      return ROLE_SYSTEM_MENUITEM;
    case 44:
      return ROLE_SYSTEM_RADIOBUTTON;
    case 49:
      return ROLE_SYSTEM_SCROLLBAR;
    case 53:
    case 54:
      return ROLE_SYSTEM_SLIDER;
    case 57:
      return ROLE_SYSTEM_PAGETAB;
    case 58:
      return ROLE_SYSTEM_PAGETABLIST;
    case 59:
      return ROLE_SYSTEM_PROPERTYPAGE;
    case 63:
      return ROLE_SYSTEM_TOOLBAR;
    case 64:
      return ROLE_SYSTEM_TOOLTIP;
    default:
      return ROLE_SYSTEM_CLIENT;
  }
}

uint32_t MsaaStatesFromEngineStates(uint32_t states) {
  // The first column is a bit position, not a mask. One row may set several MSAA bits, as bit 7
  // does with selectable and selected.
  static const struct {
    int bit;
    uint32_t msaa;
  } kStates[] = {
      {2, STATE_SYSTEM_FOCUSABLE},
      {3, STATE_SYSTEM_FOCUSED},
      {4, STATE_SYSTEM_INVISIBLE},
      {6, STATE_SYSTEM_PRESSED},
      {7, STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_SELECTED},
      {8, STATE_SYSTEM_CHECKED},
  };
  uint32_t out = 0;
  for (const auto& s : kStates) {
    // For states 0x88, bits 3 and 7 match, giving focused, selectable and selected. Bits without a
    // row are dropped silently.
    if (states & (1u << s.bit)) out |= s.msaa;
  }
  return out;
}

// Bits 1 and 5 have no row in the MSAA table, so they are reported only here. For 0x2A, bits 1 and
// 5 give editable and multi-line, while bit 3 is ignored.
uint32_t Ia2StatesFromEngineStates(uint32_t states) {
  uint32_t out = 0;
  if (states & (1u << 1)) out |= IA2_STATE_EDITABLE;
  if (states & (1u << 5)) out |= IA2_STATE_MULTI_LINE;
  return out;
}

// The result can be 0, so a caller must test it before sending anything. Events 2, 5 and 27 merge
// into one state change, which means a listener has to read the state again to learn what changed.
uint32_t WinEventFromEngineEvent(int32_t event) {
  switch (event) {
    case 1:
      return EVENT_SYSTEM_ALERT;
    case 2:
    case 5:
    case 27:
      return EVENT_OBJECT_STATECHANGE;
    case 6:
    case 7:
      return EVENT_OBJECT_FOCUS;
    case 8:
      return EVENT_OBJECT_HIDE;
    // Menus and popups are kept as separate pairs: 21 starts and 15 ends a menu, 20 starts and 18
    // ends a popup.
    case 15:
      return EVENT_SYSTEM_MENUEND;
    case 18:
      return EVENT_SYSTEM_MENUPOPUPEND;
    case 20:
      return EVENT_SYSTEM_MENUPOPUPSTART;
    case 21:
      return EVENT_SYSTEM_MENUSTART;
    case 23:
      return EVENT_OBJECT_SELECTION;
    case 24:
      return EVENT_OBJECT_SELECTIONADD;
    case 25:
      return EVENT_OBJECT_SELECTIONREMOVE;
    case 26:
      return EVENT_OBJECT_SHOW;
    case 28:
      return EVENT_OBJECT_NAMECHANGE;
    // IAccessible2's caret-moved event.
    case 29:
      return 0x011B;
    case 31:
      return EVENT_OBJECT_VALUECHANGE;
    default:
      return 0;
  }
}

}  // namespace UiLib
