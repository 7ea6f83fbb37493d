// The rich edit control's input: the window messages it takes from its manager as a message
// filter, its events, focus and the input method, and scrolling through the text.
#include "ui/controls/rich_edit/rich_edit.h"

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/rich_edit/txt_win_host.h"
#include "ui/qvRender/gdi/gdi_host.h"

namespace UiLib {
namespace {

constexpr UINT kLastMouseMessage = 0x20E;  // WM_MOUSEHWHEEL
constexpr uint16_t kKeyStateControl = 8;

// Both words are read as signed, since a point left of or above the origin is negative: a low word
// of 0xFFFB gives x = -5, where a plain LOWORD would give 65531.
POINT PointOf(LPARAM lparam) {
  return {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

// The right double-click and the middle button are not in this set, so MessageHandler tests them
// against the text rectangle alone and not with FindControl.
bool IsButtonMessage(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_LBUTTONDBLCLK ||
         msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP;
}

bool Shown(const CScrollBarBase* bar) { return bar != nullptr && bar->IsVisible(); }

}  // namespace

// Lets through to the text only the window messages meant for it. An early return leaves handled
// as the container's call left it; past that point only a send answered with S_OK sets it.
LRESULT CRichEditUI::MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  // The container's part: the hover that shows auto-hidden bars.
  CContainerUI::MessageHandler(msg, wparam, lparam, handled);
  if (!IsVisible() || !IsEnabled() || manager_ == nullptr) return 0;
  const bool mouse = msg >= WM_MOUSEFIRST && msg <= kLastMouseMessage;
  if (mouse && !IsMouseEnabled()) return 0;
  // Only Ctrl+wheel, the zoom gesture, reaches the text; the plain wheel scrolls through the
  // container's bars.
  if (msg == WM_MOUSEWHEEL && (GET_KEYSTATE_WPARAM(wparam) & MK_CONTROL) == 0) return 0;
  // Turned off for WM_SETCURSOR and WM_HELP: the text still gets them, but they are reported as
  // not handled.
  bool was_handled = true;
  if (mouse || msg == WM_SETCURSOR) {
    if (IsButtonMessage(msg) && manager_->FindControl(PointOf(lparam)) != this) {
      // A drag-selection that left the control ends where the button comes up.
      if (left_button_down_inside_) {
        // The flag is cleared before the send, and whichever button message arrives outside counts
        // as the end. The text so gets one WM_LBUTTONUP for each press that began inside.
        left_button_down_inside_ = false;
        SendTextMessage(WM_LBUTTONUP, wparam, lparam, nullptr);
      }
      return 0;
    }
    if (msg == WM_LBUTTONDOWN) left_button_down_inside_ = true;
    if (msg == WM_LBUTTONUP) left_button_down_inside_ = false;
    // While the host holds the capture, as in a drag-selection, the rectangle test is skipped, so
    // the selection can go on outside the text.
    if (host_ != nullptr && !host_->HasCapture()) {
      RECT text{};
      host_->GetTextRect(&text);
      // WM_SETCURSOR carries no point: the cursor is where the mouse last was.
      POINT pt = msg == WM_SETCURSOR ? manager_->GetMousePos() : PointOf(lparam);
      // The wheel message carries screen coordinates, the other mouse messages client ones. The
      // text rectangle is compared in client coordinates.
      if (msg == WM_MOUSEWHEEL) ScreenToClient(manager_->GetPaintWindow(), &pt);
      if (!PtInRect(&text, pt) || manager_->IsCaptured()) return 0;
    }
    if (msg == WM_SETCURSOR) {
      was_handled = false;
    } else if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN) {
      // The focus moves here before the press itself is sent to the text at the end of the method.
      SetFocus();
    }
  } else if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) {
    // Only the character of the Tab key is stopped; its WM_KEYDOWN goes on to the focus test
    // below.
    if (msg == WM_CHAR && wparam == VK_TAB && !want_tab_) return 0;
    // As a message filter the control is offered keys typed for other controls in the same window
    // too, so the focus decides whose they are.
    if (!IsEditFocused()) return 0;
  } else if (msg == WM_CONTEXTMENU) {
    // WM_CONTEXTMENU comes in screen coordinates and must be converted before the hit test.
    POINT pt = PointOf(lparam);
    ScreenToClient(manager_->GetPaintWindow(), &pt);
    if (manager_->FindControl(pt) != this) return 0;
  } else if (msg == WM_IME_STARTCOMPOSITION || msg == WM_IME_COMPOSITION) {
    // The composition messages only move the input method's window to the caret. They are not sent
    // to the text from here, and handled stays untouched.
    if (IsEditFocused()) PlaceImeWindow();
    return 0;
  } else if (msg == WM_HELP) {
    was_handled = false;
  } else {
    return 0;
  }
  LRESULT result = 0;
  if (SendTextMessage(msg, wparam, lparam, &result) == S_OK) {
    handled = was_handled;
    if (msg == WM_CONTEXTMENU && manager_->IsCaptured()) manager_->ReleaseCapture();
  }
  return result;
}

// Takes the manager's events, the second route of input beside MessageHandler. Focus and timer
// events must be turned into messages for the Text Services here, because MessageHandler lets
// neither WM_SETFOCUS nor WM_TIMER through.
void CRichEditUI::DoEvent(UiEvent& event) {
  const int type = event.Type;
  // The range test relies on the mouse and touch event constants lying between these two values.
  if (!IsMouseEnabled() && type >= kEventMouseMove && type <= kEventTouchUpMore) {
    if (parent_ != nullptr) {
      parent_->DoEvent(event);
    } else {
      CControlUI::DoEvent(event);
    }
    return;
  }
  if (type == kEventSetCursor && IsEnabled() && host_ != nullptr &&
      host_->HandleSetCursor(event.ptMouse)) {
    return;
  }
  // The focus events do not return: after the text has been told, they go on to the container at
  // the end.
  if (type == kEventSetFocus) OnSetFocusEvent();
  if (type == kEventKillFocus) OnKillFocusEvent();
  if (type == kEventTimer) {
    // One timer id is the control's own and blinks the painted caret; other ids belong to the Text
    // Services. No timer event reaches the container.
    if (event.wParam == kCaretTimerId) {
      ToggleCustomCaret();
    } else if (host_ != nullptr) {
      // The Text Services' own timers, set through the host.
      LRESULT ignored = 0;
      host_->GetTextServices()->TxSendMessage(WM_TIMER, event.wParam, event.lParam, &ignored);
    }
    return;
  }
  // Ctrl+wheel has gone to the text as a zoom in MessageHandler; passing it on would let the
  // container scroll as well.
  if (type == kEventScrollWheel && (event.wKeyState & kKeyStateControl) != 0) return;
  switch (type) {
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventChar:
    case kEventSysKey:
    case kEventCtrlTab:
    case kEventMouseMove:
    case kEventMouseLeave:
    case kEventMouseEnter:
    case kEventButtonDown:
    case kEventButtonUp:
    case kEventDblClick:
      // These reached the text through MessageHandler.
      return;
    default:
      break;
  }
  CContainerUI::DoEvent(event);
}

void CRichEditUI::OnSetFocusEvent() {
  if (host_ == nullptr) return;
  host_->ActivateInPlace();
  LRESULT ignored = 0;
  // Sent before the input method is placed, so that the caret position read below is the one the
  // text has with the focus.
  host_->GetTextServices()->TxSendMessage(WM_SETFOCUS, 0, 0, &ignored);
  if (manager_ != nullptr) {
    manager_->EnableIME(true);
    HWND window = manager_->GetPaintWindow();
    if (HIMC imc = window != nullptr ? ImmGetContext(window) : nullptr) {
      COMPOSITIONFORM form{};
      form.dwStyle = CFS_POINT;
      if (custom_paint_caret_) {
        form.ptCurrentPos = {caret_x_, caret_y_};
      } else {
        GetCaretPos(&form.ptCurrentPos);
      }
      ImmSetCompositionWindow(imc, &form);
      GdiPaintHost* gdi = manager_->GetGdiHost();
      const GdiFontInfo* info = gdi != nullptr ? gdi->GetFontInfoByRef(font_) : nullptr;
      LOGFONTW lf{};
      // Without a font, or when GetObjectW returns 0, the input method keeps the composition font
      // it has.
      if (info != nullptr && info->font != nullptr && GetObjectW(info->font, sizeof lf, &lf) != 0) {
        ImmSetCompositionFontW(imc, &lf);
      }
      ImmReleaseContext(window, imc);
    }
  }
  ShowEditCaret(true);
  Invalidate();
}

void CRichEditUI::OnKillFocusEvent() {
  if (host_ != nullptr) {
    host_->ActivateInPlace();
    LRESULT ignored = 0;
    ITextServices* services = host_->GetTextServices();
    services->TxSendMessage(WM_KILLFOCUS, 0, 0, &ignored);
    services->TxSendMessage(EM_HIDESELECTION, 0, 0, &ignored);
    ShowEditCaret(false);
    Invalidate();
  }
  HWND window = manager_ != nullptr ? manager_->GetPaintWindow() : nullptr;
  if (HIMC imc = window != nullptr ? ImmGetContext(window) : nullptr) {
    // Cancels the unfinished composition, so it is dropped and not completed. This runs even when
    // there is no host.
    ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmReleaseContext(window, imc);
  }
}

// Runs at each composition message while the control has the focus, so the input method's window
// follows the caret. If the system caret has no position to give, the control's bottom left corner
// serves.
void CRichEditUI::PlaceImeWindow() {
  HWND window = manager_ != nullptr ? manager_->GetPaintWindow() : nullptr;
  HIMC imc = window != nullptr ? ImmGetContext(window) : nullptr;
  if (imc == nullptr) return;
  COMPOSITIONFORM form{};
  form.dwStyle = CFS_POINT;
  if (custom_paint_caret_) {
    form.ptCurrentPos = {caret_x_, caret_y_};
  } else if (!GetCaretPos(&form.ptCurrentPos)) {
    form.ptCurrentPos = {item_.left, item_.bottom};
  }
  ImmSetCompositionWindow(imc, &form);
  ImmReleaseContext(window, imc);
}

void CRichEditUI::SetScrollPos(SIZE pos) {
  // Moves a shown bar; by how much it moved.
  auto move = [](CScrollBarBase* bar, int to) {
    if (!Shown(bar)) return 0;
    const int old = bar->GetScrollPos();
    bar->SetScrollPos(to);
    // The move is read back from the bar and not taken from the request, so a position the bar
    // does not accept counts as no move and sends nothing to the text.
    return bar->GetScrollPos() - old;
  };
  const int dy = move(v_bar_, pos.cy);
  const int dx = move(h_bar_, pos.cx);
  if (dy != 0) {
    // A dy other than 0 proves that the bar exists, since move returns 0 for a missing or hidden
    // one.
    const int v_pos = v_bar_->GetScrollPos();
    LRESULT ignored = 0;
    SendTextMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(v_pos)), 0,
                    &ignored);
    // The plain-text engine answers a downward move with a bar position of its own.
    if (host_ != nullptr && !rich_ && dy > 0 && v_bar_->GetScrollPos() >= v_pos) {
      // With 40 asked for, a bar that the engine pushed to 48 goes back to 40, while one it left
      // at 36 stays there.
      v_bar_->SetScrollPos(v_pos);
    }
  }
  if (dx != 0) {
    LRESULT ignored = 0;
    SendTextMessage(WM_HSCROLL,
                    MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(h_bar_->GetScrollPos())), 0,
                    &ignored);
  }
}

void CRichEditUI::SendScroll(UINT msg, WORD code) {
  LRESULT ignored = 0;
  SendTextMessage(msg, code, 0, &ignored);
}

void CRichEditUI::LineUp() { SendScroll(WM_VSCROLL, SB_LINEUP); }

void CRichEditUI::LineDown() {
  const int before = Shown(v_bar_) ? v_bar_->GetScrollPos() : 0;
  SendScroll(WM_VSCROLL, SB_LINEDOWN);
  // The plain-text engine can stop short of the last line: the bar then goes to its end.
  if (host_ != nullptr && !rich_ && Shown(v_bar_) && v_bar_->GetScrollPos() <= before) {
    // If the bar stood at 80 before and still does after the step, with a range of 95, it is set
    // to 95. A hidden bar is left alone.
    v_bar_->SetScrollPos(v_bar_->GetScrollRange());
  }
}

// These steps leave the move to the Text Services; unlike LineDown, none of them corrects the bar
// afterwards.
void CRichEditUI::PageUp() { SendScroll(WM_VSCROLL, SB_PAGEUP); }
void CRichEditUI::PageDown() { SendScroll(WM_VSCROLL, SB_PAGEDOWN); }
void CRichEditUI::HomeUp() { SendScroll(WM_VSCROLL, SB_TOP); }
void CRichEditUI::EndDown() { SendScroll(WM_VSCROLL, SB_BOTTOM); }
void CRichEditUI::LineLeft() { SendScroll(WM_HSCROLL, SB_LINELEFT); }
void CRichEditUI::LineRight() { SendScroll(WM_HSCROLL, SB_LINERIGHT); }
void CRichEditUI::PageLeft() { SendScroll(WM_HSCROLL, SB_PAGELEFT); }
void CRichEditUI::PageRight() { SendScroll(WM_HSCROLL, SB_PAGERIGHT); }
void CRichEditUI::HomeLeft() { SendScroll(WM_HSCROLL, SB_LEFT); }
void CRichEditUI::EndRight() { SendScroll(WM_HSCROLL, SB_RIGHT); }

}  // namespace UiLib
