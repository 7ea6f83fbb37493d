/*
 * Turns the messages of one window into events for the controls drawn in it. MessageHandler is the
 * way in: queued notifications go out first, then the message filters may answer the message, and
 * after that the switch picks a control and calls its Event. What has to outlast a message is held
 * in hover_, click_, focus_, key_down_ and touch_, so a release can reach the control that got the
 * press. Tab movement gathers the tab stops of the control tree and steps through them, and a
 * focus that has to wait is marked in focus_needed_ for the paint. One native tooltip window is
 * created on demand, shown and then moved to a place where it covers no control, if there is one.
 */
#include <algorithm>
#include <iterator>
#include <vector>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/base/message_params_win.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/control/text_input.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/message_gate.h"

namespace UiLib {

namespace {

// Reflected notifications and commands go back to the child window that sent them.
constexpr UINT kReflectedNotify = kReflectBase + WM_NOTIFY;
constexpr UINT kReflectedCommand = kReflectBase + WM_COMMAND;
// With 8-byte pointers the fields up to lParam add up to 4 + 4 + 8 + 8 + 16 + 8 + 8 + 8 = 64
// bytes.
constexpr UINT kToolInfoSize = 64;
constexpr DWORD kDefaultHoverMs = 400;

// IsWindow comes first because a handle taken from a message parameter may be stale or no window
// at all.
bool IsThisThreadsWindow(HWND hwnd) {
  return IsWindow(hwnd) && GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

// The words are cast to short because coordinates can be negative, on a monitor left of the
// primary one or while the mouse is captured: 0xFFFF must become -1, not 65535. An lparam of -1
// therefore gives the point (-1, -1).
POINT PointOf(LPARAM lparam) {
  return {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

UiEvent MakeEvent(int type, CControlUI* sender, POINT pt) {
  UiEvent event;
  event.Type = type;
  event.pSender = sender;
  event.dwTimestamp = GetTickCount();
  event.ptMouse = pt;
  return event;
}

// Tab stops in tree order, and where the focused control stands among them.
struct TabWalk {
  CControlUI* focus = nullptr;
  std::vector<CControlUI*> stops;
  int focus_index = -1;  // index into stops of the position marker
  bool focus_seen = false;
  // Equals focus_index when the marker is itself a stop. With stops A, B, C and the focus on a
  // control between A and B that is no stop, it is 1 while focus_index stays -1.
  int stops_before_focus = 0;
};

// Visitor for FindControl that lists each tab stop it is shown and notes where the focus lies. It
// returns null even for a match, so that the search runs on through the whole tree.
CControlUI* CollectTabStop(CControlUI* control, void* data) {
  auto* walk = static_cast<TabWalk*>(data);
  const bool stop = control->IsTabStop();
  bool marker = control == walk->focus;
  if (!marker && stop && walk->focus != nullptr) {
    // A container the search does not enter stands for the focused control inside it.
    auto* container = static_cast<CContainerUI*>(control->GetInterface(u"Container"));
    marker = container != nullptr && (container->IsFocusGroup() || !container->IsTabFindChild()) &&
             walk->focus->IsDescendantOf(control, false);
  }
  // Only the first marker counts. It is recorded before the control is pushed, so the size of the
  // list is the index the control is about to get.
  if (marker && !walk->focus_seen) {
    walk->focus_seen = true;
    walk->stops_before_focus = static_cast<int>(walk->stops.size());
    if (stop) walk->focus_index = walk->stops_before_focus;
  }
  if (stop) walk->stops.push_back(control);
  return nullptr;
}

// The tab stops in tab order, around a control that has just left the keyboard's reach.
struct LeaveWalk {
  CControlUI* from = nullptr;
  bool passed = false;
  // The earliest usable stop before `from`; the focus wraps round to it when nothing usable
  // follows.
  CControlUI* first = nullptr;
  CControlUI* next = nullptr;
};

// A control can be enabled itself and still sit in a disabled container, so the whole chain of
// parents is checked.
bool EnabledUpward(const CControlUI* control) {
  for (; control != nullptr; control = control->GetParent()) {
    if (!control->IsEnabled()) return false;
  }
  return true;
}

// Visitor that skips `from` and what lies inside it, then ends the search by returning the first
// usable stop after it. The search runs without the visible and enabled flags, so those conditions
// are tested here.
CControlUI* CollectStopAround(CControlUI* control, void* data) {
  auto* walk = static_cast<LeaveWalk*>(data);
  if (control->IsDescendantOf(walk->from, true)) {
    walk->passed = true;
    return nullptr;
  }
  if (!control->IsTabStop() || !control->IsVisible() || !EnabledUpward(control)) return nullptr;
  if (walk->passed) {
    walk->next = control;
    return control;
  }
  if (walk->first == nullptr) walk->first = control;
  return nullptr;
}

// The shown controls that are no containers: what a tooltip must not cover.
struct ShownLeaves {
  std::vector<CControlUI*> controls;
};

// Containers are left out because their rectangles enclose their children and the space between
// them, which would leave a tooltip hardly any free place.
CControlUI* CollectShownLeaf(CControlUI* control, void* data) {
  if (control->GetInterface(u"Container") == nullptr && control->IsShown()) {
    static_cast<ShownLeaves*>(data)->controls.push_back(control);
  }
  return nullptr;
}

}  // namespace

// GetKeyState returns a negative value while a key is down. The bits add up: Shift and Ctrl held
// together give 4 + 8 = 12.
uint16_t CPaintManagerUI::MapKeyState() {
  uint16_t state = 0;
  if (GetKeyState(VK_RBUTTON) < 0) state |= 1;
  if (GetKeyState(VK_LBUTTON) < 0) state |= 2;
  if (GetKeyState(VK_SHIFT) < 0) state |= 4;
  if (GetKeyState(VK_CONTROL) < 0) state |= 8;
  if (GetKeyState(VK_MENU) < 0) state |= 32;
  return state;
}

// A null target is ignored, so callers pass hover_, click_ or focus_ without testing them. The
// event carries last_mouse_pos_, which a caller must therefore update before the call, and the
// sender is the target unless another is given.
void CPaintManagerUI::SendEvent(CControlUI* target, int type, WPARAM wparam, LPARAM lparam,
                                CControlUI* sender) {
  if (target == nullptr) return;
  UiEvent event = MakeEvent(type, sender != nullptr ? sender : target, last_mouse_pos_);
  event.wParam = wparam;
  event.lParam = lparam;
  target->Event(event);
}

// Returns true when the message is answered and lres holds the result, false when it should go on
// to further handling. Cases that return true skip the delivery at the end, so this method sends
// what they queued only when the next message arrives.
bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT& lres) {
  if (paint_window_ == nullptr) return false;
  DeliverQueuedNotifications();
  for (int i = 0; i < message_filters_.GetSize(); ++i) {
    bool handled = false;
    const LRESULT result = static_cast<IMessageFilterUI*>(message_filters_[i])
                               ->MessageHandler(msg, wparam, lparam, handled);
    if (handled) {
      lres = result;
      return true;
    }
  }
  switch (msg) {
    case WM_DESTROY:
      if (auto fn = GetTouchInputApi().unregister_window) fn(paint_window_);
      break;
    case WM_SIZE:
      SendEvent(focus_, kEventWindowSize);
      if (root_ != nullptr) root_->NeedUpdate();
      canvas_.reset();
      return true;
    case WM_PAINT:
      PaintMessage();
      return true;
    case WM_CLOSE: {
      // The controls hear of the end while the window still exists. Clearing the focus with false
      // sends the kill-focus event without pulling the window's own keyboard focus back here.
      SendEvent(hover_, kEventMouseLeave);
      SendEvent(click_, kEventButtonUp);
      SetFocus(nullptr, false);
      if (reactivate_owner_) {
        HWND focused = ::GetFocus();
        // The owner is activated before this window goes, as Windows might otherwise bring some
        // other window to the front. If the focus and the activation are already elsewhere in this
        // thread, they are left alone.
        if (focused == paint_window_ || GetActiveWindow() == paint_window_ || focused == nullptr) {
          if (HWND owner = GetWindow(paint_window_, GW_OWNER)) SetActiveWindow(owner);
        }
      }
      break;
    }
    case WM_ERASEBKGND:
      // A nonzero result says the background is done, so Windows does not fill it before the
      // paint, which would flicker.
      lres = 1;
      return true;
    case WM_SETCURSOR: {
      if (LOWORD(lparam) != HTCLIENT) break;
      if (mouse_capture_) return true;
      POINT pt{};
      GetCursorPos(&pt);
      ScreenToClient(paint_window_, &pt);
      CControlUI* control = FindControl(pt);
      // Only a control with flag value 2 chooses its own cursor; for the others the message goes
      // on unanswered.
      if (control == nullptr || (control->GetControlFlags() & 2) == 0) break;
      UiEvent event = MakeEvent(kEventSetCursor, control, pt);
      event.wParam = wparam;
      event.lParam = lparam;
      event.wKeyState = MapKeyState();
      control->Event(event);
      return true;
    }
    case WM_MOUSEACTIVATE:
      if (activatable_) break;
      // The window stays inactive, but the click itself is still delivered as a button message.
      lres = MA_NOACTIVATE;
      return true;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      // A limit of zero or less means none is set, and the value Windows filled in stays.
      if (min_track_.cx > 0) info->ptMinTrackSize.x = min_track_.cx;
      if (min_track_.cy > 0) info->ptMinTrackSize.y = min_track_.cy;
      if (max_track_.cx > 0) info->ptMaxTrackSize.x = max_track_.cx;
      if (max_track_.cy > 0) info->ptMaxTrackSize.y = max_track_.cy;
      break;
    }
    case WM_NOTIFY: {
      // Only a child window of this thread reflects: it reads the rest of the notification.
      const NMHDR* header = ThisThreadsParam<NMHDR>(lparam);
      if (header == nullptr ||
          GetWindowThreadProcessId(header->hwndFrom, nullptr) != GetCurrentThreadId()) {
        break;
      }
      lres = SendMessageW(header->hwndFrom, kReflectedNotify, wparam, lparam);
      return true;
    }
    case WM_COMMAND:
      // Only a child of this thread reflects: a window of another would hold this one waiting.
      if (lparam == 0 || !IsThisThreadsWindow(reinterpret_cast<HWND>(lparam))) break;
      lres = SendMessageW(reinterpret_cast<HWND>(lparam), kReflectedCommand, wparam, lparam);
      return true;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      if (lparam == 0 || !IsThisThreadsWindow(reinterpret_cast<HWND>(lparam))) break;
      // The child's answer is the brush for its background, which is why its result is handed back
      // through lres.
      lres = SendMessageW(reinterpret_cast<HWND>(lparam), kReflectBase + msg, wparam, lparam);
      return true;
    case WM_CONTEXTMENU:
      // An lparam of -1 means the menu was asked for with the keyboard; otherwise it is the mouse
      // position in screen coordinates.
      if (lparam != -1) {
        POINT pt = PointOf(lparam);
        ScreenToClient(paint_window_, &pt);
        last_mouse_pos_ = pt;
        // The default procedure sends this message when the right button is released, so click_ is
        // still the control that WM_RBUTTONDOWN stored. This case ends that press: it gives up the
        // capture and clears click_ after the event.
        if (click_ != nullptr) {
          CControlUI* control = click_;
          ReleaseCapture();
          UiEvent event = MakeEvent(kEventContextMenu, control, pt);
          event.wKeyState = LOWORD(wparam);
          event.lParam = reinterpret_cast<LPARAM>(control);
          control->Event(event);
          click_ = nullptr;
        }
      } else if (focus_ != nullptr) {
        // There is no mouse position for a menu opened by key; (-1, -1) marks that for the
        // handler.
        last_mouse_pos_ = {-1, -1};
        CControlUI* control = focus_;
        ReleaseCapture();
        UiEvent event = MakeEvent(kEventContextMenu, control, last_mouse_pos_);
        event.lParam = reinterpret_cast<LPARAM>(control);
        control->Event(event);
      }
      break;
    case WM_KEYDOWN:
      if (focus_ != nullptr) {
        // Held in a local because the handler may move the focus. key_down_ must name the control
        // that got the key, so that the key-up goes there even if the focus has moved on.
        CControlUI* control = focus_;
        UiEvent event = MakeEvent(kEventKeyDown, nullptr, last_mouse_pos_);
        event.chKey = static_cast<char16_t>(wparam);
        event.wKeyState = MapKeyState();
        control->Event(event);
        key_down_ = control;
      }
      break;
    case WM_KEYUP:
      if (key_down_ != nullptr) {
        CControlUI* control = key_down_;
        UiEvent event = MakeEvent(kEventKeyUp, nullptr, last_mouse_pos_);
        event.chKey = static_cast<char16_t>(wparam);
        event.wKeyState = MapKeyState();
        // Cleared before the event, so a key-up without a new key-down finds no target.
        key_down_ = nullptr;
        control->Event(event);
      }
      break;
    case WM_CHAR:
      if (focus_ != nullptr) {
        UiEvent event = MakeEvent(kEventChar, nullptr, last_mouse_pos_);
        event.chKey = static_cast<char16_t>(wparam);
        event.wKeyState = MapKeyState();
        focus_->Event(event);
      }
      break;
    case WM_TIMER:
      for (int i = 0; i < timers_.GetSize(); ++i) {
        const auto* timer = static_cast<const TimerRecord*>(timers_[i]);
        if (timer->window == paint_window_ && !timer->killed &&
            timer->window_timer_id == LOWORD(wparam)) {
          SendEvent(timer->control, kEventTimer, timer->id);
          break;
        }
      }
      break;
    case WM_MOUSEMOVE:
      HandleMouseMove(PointOf(lparam));
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      if (activatable_) ::SetFocus(paint_window_);
      // A press with the mouse ends the state in which the focus counts as moved by keyboard.
      keyboard_focus_ = false;
      const POINT pt = PointOf(lparam);
      last_mouse_pos_ = pt;
      CControlUI* control = FindControl(pt);
      if (control == nullptr || control->GetManager() != this) break;
      // Set before the control takes the focus and gets the event, so that handlers already see it
      // as pressed. The capture then brings moves and the release here even when the pointer
      // leaves the window.
      click_ = control;
      control->SetFocus();
      SetCapture();
      UiEvent event =
          MakeEvent(msg == WM_LBUTTONDOWN ? kEventButtonDown : kEventRButtonDown, control, pt);
      event.wParam = wparam;
      event.lParam = lparam;
      event.wKeyState = LOWORD(wparam);
      control->Event(event);
      break;
    }
    case WM_LBUTTONUP: {
      last_mouse_pos_ = PointOf(lparam);
      if (click_ == nullptr) break;
      // The release goes to the pressed control and not to the one under the pointer, so a press
      // is matched by its release after a drag. click_ is cleared only after the event.
      CControlUI* control = click_;
      ReleaseCapture();
      UiEvent event = MakeEvent(kEventButtonUp, control, last_mouse_pos_);
      event.wParam = wparam;
      event.lParam = lparam;
      event.wKeyState = LOWORD(wparam);
      control->Event(event);
      click_ = nullptr;
      break;
    }
    case WM_LBUTTONDBLCLK: {
      if (activatable_) ::SetFocus(paint_window_);
      last_mouse_pos_ = PointOf(lparam);
      CControlUI* control = FindControl(last_mouse_pos_);
      if (control == nullptr || control->GetManager() != this) break;
      // The second press of a double click comes as this message in place of WM_LBUTTONDOWN, so
      // the capture and click_ must be set here too, or the following release would find no
      // control.
      SetCapture();
      UiEvent event = MakeEvent(kEventDblClick, control, last_mouse_pos_);
      control->Event(event);
      click_ = control;
      break;
    }
    case WM_MOUSEWHEEL: {
      // Unlike the button messages, the wheel reports screen coordinates.
      POINT pt = PointOf(lparam);
      ScreenToClient(paint_window_, &pt);
      last_mouse_pos_ = pt;
      CControlUI* control = FindControl(pt);
      if (control == nullptr || control->GetManager() != this) break;
      const short delta = static_cast<short>(HIWORD(wparam));
      UiEvent event = MakeEvent(kEventScrollWheel, control, {0, 0});
      // The high word keeps the raw wheel distance and the low word gives the direction, 1 for
      // towards the user. A distance of -120 becomes 0xFF880001, and +120 becomes 0x00780000.
      event.wParam = (static_cast<WPARAM>(HIWORD(wparam)) << 16) | (delta < 0 ? 1 : 0);
      event.lParam = lparam;
      event.wKeyState = MapKeyState();
      control->Event(event);
      // Hover states follow the content that scrolled under the mouse.
      SendMessageW(paint_window_, WM_MOUSEMOVE, 0,
                   MAKELPARAM(last_mouse_pos_.x, last_mouse_pos_.y));
      break;
    }
    case WM_TOUCH:
      HandleTouch(wparam, lparam);
      // The default procedure sees the message too.
      return false;
    case WM_MOUSEHOVER:
      HandleMouseHover(PointOf(lparam));
      return true;
    case WM_ENABLE:
      // Disabled under a modal window, which the pointer now stands over: nothing stays lit.
      if (wparam == FALSE) LeaveHover();
      break;
    case WM_MOUSELEAVE:
      if (tooltip_window_ != nullptr) {
        SendMessageW(tooltip_window_, TTM_TRACKACTIVATE, FALSE,
                     reinterpret_cast<LPARAM>(&tooltip_));
      }
      // The lparam of -1 is read as the point (-1, -1), outside the client area, so that the
      // control under the mouse loses its hover state. mouse_tracking_ is cleared only afterwards;
      // otherwise HandleMouseMove would start tracking again for a pointer that has left.
      if (mouse_tracking_) SendMessageW(paint_window_, WM_MOUSEMOVE, 0, static_cast<LPARAM>(-1));
      mouse_tracking_ = false;
      break;
    case WM_DPICHANGED: {
      // The gate takes it only from this thread; a rectangle that cannot be read ignores it.
      const RECT* suggested = ThisThreadsParam<RECT>(lparam);
      if (suggested != nullptr || lparam == 0) {
        OnDpiChanged(LOWORD(wparam), suggested);
      }
      break;
    }
    case WM_PRINTCLIENT:
      if (wparam != 0) PrintClient(reinterpret_cast<HDC>(wparam), lparam);
      break;
    case kDelayedCleanupMessage: {
      // The list is set aside and emptied before anything is deleted, so a control queued by a
      // destructor lands in the live list and waits for a later cleanup instead of changing the
      // one being walked.
      CUiPtrArray doomed = delayed_cleanup_;
      delayed_cleanup_.Empty();
      for (int i = 0; i < doomed.GetSize(); ++i) delete static_cast<CControlUI*>(doomed[i]);
      break;
    }
    default:
      break;
  }
  DeliverQueuedNotifications();
  return false;
}

// Moves the hover state from the old control to the one at pt, the leave event before the enter
// event, and then passes on the move. Over a control of another manager it returns early and
// hover_ stays as it was.
void CPaintManagerUI::HandleMouseMove(POINT pt) {
  // A tracking request is used up once it has reported. HandleMouseHover and WM_MOUSELEAVE clear
  // the flag, so the next move asks again and another hover can be reported.
  if (!mouse_tracking_) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = paint_window_;
    track.dwHoverTime =
        tooltip_window_ != nullptr
            ? static_cast<DWORD>(SendMessageW(tooltip_window_, TTM_GETDELAYTIME, TTDT_INITIAL, 0))
            : kDefaultHoverMs;
    TrackMouseEvent(&track);
    mouse_tracking_ = true;
  }
  last_mouse_pos_ = pt;
  CControlUI* control = FindControl(pt);
  if (control != nullptr && control->GetManager() != this) return;
  if (control != hover_) {
    if (hover_ != nullptr) {
      CControlUI* old = hover_;
      SendEvent(old, kEventMouseLeave);
      hover_ = nullptr;
      if (tooltip_window_ != nullptr) {
        SendMessageW(tooltip_window_, TTM_TRACKACTIVATE, FALSE,
                     reinterpret_cast<LPARAM>(&tooltip_));
      }
    }
    if (control != nullptr && hover_ != control) {
      SendEvent(control, kEventMouseEnter);
      hover_ = control;
    }
  }
  // While a button is held the pressed control gets the moves wherever the pointer is, which is
  // what dragging needs.
  SendEvent(click_ != nullptr ? click_ : control, kEventMouseMove);
}

void CPaintManagerUI::LeaveHover() {
  if (hover_ == nullptr) return;
  CControlUI* old = hover_;
  // Cleared before the event, so a mouse move set off by the handler does not send the leave event
  // a second time.
  hover_ = nullptr;
  SendEvent(old, kEventMouseLeave);
  if (tooltip_window_ != nullptr) {
    SendMessageW(tooltip_window_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tooltip_));
  }
}

void CPaintManagerUI::HandleMouseHover(POINT pt) {
  // The hover report has used up the tracking request; the next move must start a new one.
  mouse_tracking_ = false;
  CControlUI* control = FindControl(pt);
  if (control == nullptr) return;
  SendEvent(hover_, kEventMouseHover);
  // Kept in a member because tooltip_ points into this text after the method has returned.
  tooltip_text_ = control->GetToolTip();
  if (tooltip_text_.IsEmpty()) return;
  tooltip_ = TOOLINFOW{};
  // The record without its trailing reserved pointer, which every tooltip version accepts.
  tooltip_.cbSize = kToolInfoSize;
  tooltip_.uFlags = TTF_IDISHWND;
  tooltip_.hwnd = paint_window_;
  // The window and this id together name the tool. They are the same for every control, so a
  // single tool is registered once and only its text and rectangle change.
  tooltip_.uId = reinterpret_cast<UINT_PTR>(paint_window_);
  tooltip_.hinst = instance_;
  tooltip_.lpszText = const_cast<char16_t*>(tooltip_text_.GetData());
  tooltip_.rect = control->GetPos();
  if (tooltip_window_ == nullptr) {
    // The common controls load with the first tooltip, not with the first window: most
    // windows never show one.
    static const bool common_controls_loaded = [] {
      InitCommonControls();
      return true;
    }();
    (void)common_controls_loaded;
    tooltip_window_ = CreateWindowExW(
        0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, paint_window_, nullptr, instance_, nullptr);
    // Its own messages read and write through pointers: only this thread may send them.
    GateHostedControl(tooltip_window_);
    SendMessageW(tooltip_window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tooltip_));
    StyleToolTipWindow();
  }
  // A maximum width lets the tip break its text into lines, so it is set before the text. Placing
  // comes last, since the tip's size is read from the window once it has been activated.
  SendMessageW(tooltip_window_, TTM_SETMAXTIPWIDTH, 0, control->GetToolTipWidth());
  SendMessageW(tooltip_window_, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tooltip_));
  SendMessageW(tooltip_window_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tooltip_));
  PlaceToolTipOver(control, pt);
}

void CPaintManagerUI::StyleToolTipWindow() {
  // The engine's look, as its toasts: light text on the dark ink colour, the window's font,
  // room around the words.
  SendMessageW(tooltip_window_, TTM_SETTIPBKCOLOR, RGB(0x1F, 0x23, 0x29), 0);
  SendMessageW(tooltip_window_, TTM_SETTIPTEXTCOLOR, RGB(0xFF, 0xFF, 0xFF), 0);
  if (HFONT font = GetDefaultFont()) {
    SendMessageW(tooltip_window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  CDPI* dpi = CDPI::GetInstance();
  // The space at the left, top, right and bottom, scaled to the display like the rest of the
  // interface.
  RECT margin{dpi->ScaleX(8), dpi->ScaleY(4), dpi->ScaleX(8), dpi->ScaleY(4)};
  SendMessageW(tooltip_window_, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margin));
}

void CPaintManagerUI::PlaceToolTipOver(CControlUI* control, POINT pointer) {
  // Below the pointer, as the system's tips sit, unless the tip would cover a control there
  // (the row below, or the control itself); then beside the control in its own row, then
  // above or below it. The first place inside the work area that covers no shown control wins.
  RECT tip{};
  // Without the tip's size no place can be worked out, and it stays where the tooltip control put
  // it.
  if (!::GetWindowRect(tooltip_window_, &tip)) return;
  const int width = tip.right - tip.left;
  const int height = tip.bottom - tip.top;
  // The control's rectangle and the pointer are in client coordinates; both are turned into screen
  // coordinates, as the work area and the tip's window use those.
  RECT at = control->GetPos();
  ::MapWindowPoints(paint_window_, nullptr, reinterpret_cast<POINT*>(&at), 2);
  ::ClientToScreen(paint_window_, &pointer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromRect(&at, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  CDPI* dpi = CDPI::GetInstance();
  const int gap = dpi->ScaleY(4);
  // The arrow's height under its hot spot.
  const int below_pointer = dpi->ScaleY(20);

  std::vector<RECT> shown;
  if (root_ != nullptr) {
    ShownLeaves leaves;
    root_->FindControl(CollectShownLeaf, &leaves, kFindVisible);
    for (CControlUI* leaf : leaves.controls) {
      RECT r = leaf->GetPos();
      ::MapWindowPoints(paint_window_, nullptr, reinterpret_cast<POINT*>(&r), 2);
      shown.push_back(r);
    }
  }
  // These centre the tip on the control. For a control from (200, 100) to (260, 130) and a tip of
  // 100 by 20, middle_y is 115 - 10 = 105 and middle_x is 230 - 50 = 180. With a gap of 4 the
  // place to the right is (264, 105).
  const int middle_y = (at.top + at.bottom) / 2 - height / 2;
  const int middle_x = (at.left + at.right) / 2 - width / 2;
  // Listed in order of preference: below the pointer to its right, then to its left, beside the
  // control on the left and on the right, and last above and below it.
  const POINT places[] = {
      {pointer.x, pointer.y + below_pointer}, {pointer.x - width, pointer.y + below_pointer},
      {at.left - gap - width, middle_y},      {at.right + gap, middle_y},
      {middle_x, at.top - gap - height},      {middle_x, at.bottom + gap},
  };
  auto fits = [&](POINT p) {
    const RECT r{p.x, p.y, p.x + width, p.y + height};
    if (r.left < work.left || r.top < work.top || r.right > work.right || r.bottom > work.bottom) {
      return false;
    }
    // Rectangles that only share an edge do not intersect, so a tip may touch a control. The
    // control the tip belongs to is normally in the list as well and is kept free like the others.
    return std::none_of(shown.begin(), shown.end(), [&](const RECT& c) {
      RECT overlap{};
      return ::IntersectRect(&overlap, &r, &c) != FALSE;
    });
  };
  POINT place = places[0];
  if (const POINT* found = std::find_if(std::begin(places), std::end(places), fits);
      found != std::end(places)) {
    place = *found;
  } else {
    // No place is free, so covering a control is accepted and the tip is only kept on the screen.
    // With a work area from 0 to 1920 and a tip 200 wide, an x of 1850 becomes 1720. The left
    // limit is applied last, so a tip wider than the work area still shows its beginning.
    place.x = std::max<int>(work.left, std::min<int>(place.x, work.right - width));
    if (place.y + height > work.bottom) place.y = at.top - gap - height;
  }
  ::SetWindowPos(tooltip_window_, nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Tests the control it is given, not focus_. True needs a visible, enabled control that offers the
// TextInput interface and accepts composed input at the moment.
bool CPaintManagerUI::IsEditFocused(CControlUI* control) const {
  if (control == nullptr || !control->IsVisible() || !control->IsEnabled()) return false;
  auto* input = static_cast<ITextInputUI*>(control->GetInterface(u"TextInput"));
  return input != nullptr && input->AcceptsImeInput();
}

// The old control gets its event while focus_ still names it, then focus_ is cleared, the
// notification goes out and the new control follows. A control that is hidden, disabled or of
// another manager is refused, which leaves no control focused. Pass false for focus_window to
// leave the window's own keyboard focus alone.
void CPaintManagerUI::SetFocus(CControlUI* control, bool focus_window) {
  if (focus_window && activatable_ && ::GetFocus() != paint_window_) ::SetFocus(paint_window_);
  if (control == focus_) {
    // Focusing the focused control again tells assistive technology where the focus is.
    if (control != nullptr) control->RaiseAxEvent(kAxEventFocus);
    return;
  }
  if (focus_ != nullptr) {
    CControlUI* old = focus_;
    // The control about to get the focus travels as the sender, so the old one can tell where it
    // goes. When there is none, SendEvent puts the old control itself there.
    SendEvent(old, kEventKillFocus, 0, 0, control);
    focus_ = nullptr;
    SendNotify(old, u"killfocus", reinterpret_cast<WPARAM>(control));
  }
  if (control != nullptr && control->GetManager() == this && control->IsVisible() &&
      control->IsEnabled()) {
    focus_ = control;
    SendEvent(control, kEventSetFocus);
    SendNotify(control, u"setfocus");
    // A handler may have moved the focus on meanwhile.
    if (focus_ == control) control->RaiseAxEvent(kAxEventFocus);
  }
  // Keys typed anywhere but into text must not start a composition.
  EnableIME(IsEditFocused(focus_));
}

// Asks for the focus at the next paint instead of giving it now. With stops A, B, C and C as the
// target, focus_ is set to B and the step forward lands on C; for A it is set to null, and the
// step starts at the first stop.
void CPaintManagerUI::SetFocusNeeded(CControlUI* control) {
  if (activatable_) ::SetFocus(paint_window_);
  if (control == nullptr) return;
  if (focus_ != nullptr) {
    CControlUI* old = focus_;
    SendEvent(old, kEventKillFocus, 0, 0, control);
    SendNotify(old, u"killfocus", reinterpret_cast<WPARAM>(control));
    focus_ = nullptr;
  }
  // The preceding tab stop marks the position; the paint's Tab step moves on to `control`.
  TabWalk walk;
  walk.focus = control;
  if (root_ != nullptr) {
    root_->FindControl(CollectTabStop, &walk,
                       kFindVisible | kFindEnabled | kFindTabSearch | kFindMeFirst);
  }
  // Assigned directly, not through SetFocus: this is only a position to step from, so no set-focus
  // event goes to that control.
  focus_ = walk.focus_seen && walk.stops_before_focus > 0
               ? walk.stops[static_cast<size_t>(walk.stops_before_focus - 1)]
               : nullptr;
  focus_needed_ = true;
  if (root_ != nullptr) root_->NeedUpdate();
}

// Does nothing unless the focus is at `control` or inside it. Otherwise the focus goes to the next
// usable stop, or round to the first one, or is cleared when there is none.
void CPaintManagerUI::MoveFocusFrom(CControlUI* control) {
  CControlUI* focus = GetFocus();
  if (focus == nullptr || control == nullptr || !focus->IsDescendantOf(control, true)) return;
  LeaveWalk walk;
  walk.from = control;
  // Hidden and disabled parts are walked too: the control itself marks the place.
  if (CControlUI* root = GetRoot()) {
    root->FindControl(CollectStopAround, &walk, kFindTabSearch | kFindMeFirst);
  }
  SetFocus(walk.next != nullptr ? walk.next : walk.first, false);
}

// Moves the focus one tab stop on or back and wraps at the ends. A control's own choice of
// successor goes before the order of the tree, and focus_needed_ is cleared once the step is done.
bool CPaintManagerUI::SetNextTabControl(bool forward) {
  // With a layout still due, a step forward waits for the paint, which repeats it on the updated
  // tree.
  if (update_needed_ && forward) {
    focus_needed_ = true;
    layer_dirty_ = true;
    InvalidateRect(paint_window_, nullptr, FALSE);
    return true;
  }
  CControlUI* next = nullptr;
  if (focus_ != nullptr) {
    if (forward) {
      auto it = next_focus_.find(focus_);
      if (it != next_focus_.end()) {
        // A null entry is a name not yet looked up; the control found is stored for the next time.
        // If the name leads nowhere, next stays null and the order of the tree decides.
        if (it->second == nullptr) it->second = FindControl(focus_->GetNextFocus().GetData());
        next = it->second;
      }
    } else {
      // The map leads only forwards, so going back means searching for the entry that points at
      // the focused control. Entries not yet looked up hold null and cannot match.
      for (const auto& entry : next_focus_) {
        if (entry.second == focus_) {
          next = entry.first;
          break;
        }
      }
    }
  }
  if (next == nullptr && root_ != nullptr) {
    TabWalk walk;
    walk.focus = focus_;
    root_->FindControl(CollectTabStop, &walk,
                       kFindVisible | kFindEnabled | kFindTabSearch | kFindMeFirst);
    const int count = static_cast<int>(walk.stops.size());
    if (count > 0) {
      if (forward) {
        // With stops A, B, C: focus on B gives 1 + 1 = 2, so C. Focus on a control between A and B
        // that is no stop gives 1, so B, as the next stop is already the one at that index. Focus
        // on C gives 3, which is past the end and wraps to A.
        const int after = !walk.focus_seen        ? 0
                          : walk.focus_index >= 0 ? walk.focus_index + 1
                                                  : walk.stops_before_focus;
        next = walk.stops[static_cast<size_t>(after < count ? after : 0)];
      } else {
        // The stop before the marker is at one less than the number of stops before it, whether or
        // not the marker is a stop. Focus on A gives -1, which wraps to the last stop, as does
        // having no focus.
        const int before = walk.focus_seen ? walk.stops_before_focus - 1 : -1;
        next = walk.stops[static_cast<size_t>(before >= 0 ? before : count - 1)];
      }
    }
  }
  if (next == nullptr) {
    focus_needed_ = false;
    return true;
  }
  // Tab enters a focus group at the child it offers, as the group's own SetFocus does.
  auto* group = static_cast<CContainerUI*>(next->GetInterface(u"Container"));
  if (group != nullptr && group->IsFocusGroup() && !group->IsFocusGroupTabStop()) {
    // A group that offers no child keeps the focus for itself.
    if (CControlUI* entry = group->GetFocusEntry()) next = entry;
  }
  SetFocus(next, false);
  focus_needed_ = false;
  return true;
}

void CPaintManagerUI::SetCapture() {
  ::SetCapture(paint_window_);
  // Tracks the capture for WM_SETCURSOR, which leaves the cursor alone while it is set.
  mouse_capture_ = true;
}

void CPaintManagerUI::ReleaseCapture() {
  ::ReleaseCapture();
  mouse_capture_ = false;
}

// click_ stays set, so the pressed control still gets the moves and the release that follow.
void CPaintManagerUI::CancelClick() { SendEvent(click_, kEventClickCancelled); }

// Returns false when the table is full, and the caller then leaves that finger out.
bool CPaintManagerUI::AddTouchId(int id) {
  if (touch_count_ >= kMaxTouchIds) return false;
  touch_ids_[touch_count_++] = id;
  return true;
}

bool CPaintManagerUI::RemoveTouchId(int id) {
  const int index = IndexOfTouchId(id);
  if (index < 0) return false;
  // The later ids move down by one so that the list has no gaps and keeps the order of touching:
  // removing 7 from 5, 7, 9 leaves 5, 9.
  for (int i = index; i + 1 < touch_count_; ++i) touch_ids_[i] = touch_ids_[i + 1];
  --touch_count_;
  return true;
}

int CPaintManagerUI::IndexOfTouchId(int id) const {
  for (int i = 0; i < touch_count_; ++i) {
    if (touch_ids_[i] == id) return i;
  }
  return -1;
}

// Returns -1 for an index outside the fingers now down.
int CPaintManagerUI::GetTouchIdAt(int index) const {
  return index >= 0 && index < touch_count_ ? touch_ids_[index] : -1;
}

// The first finger down picks the control, and touch_ holds it until the last finger is lifted.
// Further fingers count only when they land on that same control, and moves go to it wherever the
// finger is.
void CPaintManagerUI::HandleTouch(WPARAM wparam, LPARAM lparam) {
  const TouchInputApi& api = GetTouchInputApi();
  auto handle = reinterpret_cast<HTOUCHINPUT>(lparam);
  const UINT count = LOWORD(wparam);
  std::vector<TOUCHINPUT> inputs(count);
  if (api.get_input_info != nullptr && count > 0 &&
      api.get_input_info(handle, count, inputs.data(), sizeof(TOUCHINPUT))) {
    for (const TOUCHINPUT& input : inputs) {
      // Touch positions come in hundredths of a screen pixel: 12345 is pixel 123.
      POINT pt{input.x / 100, input.y / 100};
      ScreenToClient(paint_window_, &pt);
      UiTouchRecord record{pt.x, pt.y, input.dwID, 0, input.dwTime};
      const int id = static_cast<int>(input.dwID);
      int type = 0;
      if (input.dwFlags & TOUCHEVENTF_DOWN) {
        CControlUI* control = FindControl(pt);
        if (control == nullptr) break;
        type = kEventTouchDown;
        if (touch_ != nullptr && touch_count_ > 0) {
          if (control != touch_) break;
          type = kEventTouchDownMore;
        }
        if (!AddTouchId(id)) break;
        touch_ = control;
      } else if (input.dwFlags & TOUCHEVENTF_MOVE) {
        if (touch_ == nullptr || !HasTouchId(id)) break;
        type = kEventTouchMove;
      } else if (input.dwFlags & TOUCHEVENTF_UP) {
        if (touch_ == nullptr) break;
        // The lifted finger is still in the list here, so a count below 2 means it is the last
        // one.
        if (HasTouchId(id)) type = touch_count_ < 2 ? kEventTouchUp : kEventTouchUpMore;
      }
      if (type != 0) {
        CControlUI* control = touch_;
        const POINT last = last_mouse_pos_;
        // Swapped in only for the event, since SendEvent takes its point from here; the real mouse
        // position is put back afterwards. The record is a local, so its pointer is good only
        // during the event.
        last_mouse_pos_ = pt;
        SendEvent(control, type, 0, reinterpret_cast<LPARAM>(&record));
        last_mouse_pos_ = last;
        // Removed after the event, so the handler can still find the lifted finger among the ids.
        if (type == kEventTouchUp || type == kEventTouchUpMore) RemoveTouchId(id);
      }
      if ((input.dwFlags & TOUCHEVENTF_UP) && touch_count_ == 0) touch_ = nullptr;
    }
  }
  if (api.close_input_handle != nullptr) api.close_input_handle(handle);
}

// Returns true only if the scale changed. 96 dots per inch count as 1.0, so 144 gives 1.5. Without
// a root nothing is stored, and a later call with the same value still takes effect.
bool CPaintManagerUI::OnDpiChanged(int dpi, const RECT* suggested) {
  // The scales Windows steps through: 100 % to 500 %.
  const float scale = static_cast<float>(std::clamp(dpi, kMinMessageDpi, kMaxMessageDpi)) / 96.0f;
  if (scale == window_scale_ || root_ == nullptr) return false;
  // Fonts and images are converted from the old scale to the new one, so the old value must be
  // saved before it is overwritten.
  const float old_scale = window_scale_;
  window_scale_ = scale;
  root_->SetScale(scale);
  RescaleFontsAndImages(old_scale);
  if (suggested != nullptr) {
    // The rectangle Windows suggests for the new resolution is applied last, when the controls
    // already have their new scale.
    SetWindowPos(paint_window_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOACTIVATE | SWP_NOZORDER);
  }
  return true;
}

void CPaintManagerUI::PrintClient(HDC dc, LPARAM flags) {
  // The print may come before any paint, so a due layout is done first. The stored bitmaps were
  // drawn for the old layout and are thrown away with it.
  if (LayoutIfNeeded()) {
    DeleteOffscreen();
    DeleteBackground();
  }
  // The graphics mode and whatever the drawing changes are undone by RestoreDC at the end, as the
  // device context belongs to the caller.
  const int saved = SaveDC(dc);
  SetGraphicsMode(dc, GM_ADVANCED);
  RECT client{};
  GetClientRect(paint_window_, &client);
  if (qvr::Canvas::Ptr canvas = CControlUI::CreateCanvasForDC(dc); canvas && root_ != nullptr) {
    root_->Draw(ComptibleRenderContext(canvas, client, dc));
  }
  if (flags & PRF_CHILDREN) {
    for (HWND child = GetWindow(paint_window_, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      RECT rc{};
      GetWindowRect(child, &rc);
      MapWindowPoints(HWND_DESKTOP, paint_window_, reinterpret_cast<POINT*>(&rc), 2);
      POINT old{};
      // Shifts the origin so that the child can draw from its own (0, 0): for a child at (30, 40)
      // the origin becomes (-30, -40), and its corner lands on (30, 40). The old origin is put
      // back before the next child.
      SetWindowOrgEx(dc, -rc.left, -rc.top, &old);
      // PRF_NONCLIENT is added so that the child's border and scroll bars are printed as well.
      SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags | PRF_NONCLIENT);
      SetWindowOrgEx(dc, old.x, old.y, nullptr);
    }
  }
  RestoreDC(dc, saved);
}

}  // namespace UiLib
