/*
 * Connects the Windows message loop to the controls of a window: it filters posted messages, moves
 * keyboard focus, delivers notifications and shares out window timers. The loop offers each
 * message to TranslateMessage, which picks the managers concerned and runs their accelerators
 * before PreMessageHandler; true means consumed, false lets the message go on. Notifications
 * travel the other way, from a control through SendNotify to its delegates, the subtree listeners
 * and then the notifiers, or into a queue that DeliverQueuedNotifications empties later. Timers
 * live as heap records that tie a control and its own id to an id on the paint window.
 */
#include <utility>
#include <vector>

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/control/text_input.h"
#include "ui/UiLib/Core/paint/message_loop.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/message_gate.h"

namespace UiLib {

namespace {

// Modulus of the timer counter, so window timer ids run from 0 to 254.
constexpr UINT kWindowTimerIds = 255;

// Takes out one occurrence, so an item that was listed twice stays listed once. False means it was
// not there.
bool RemoveFirst(CUiPtrArray& list, void* item) {
  const int index = list.Find(item);
  return index >= 0 && list.Remove(index);
}

// Folds only a to z: 'a' (0x61) becomes 'A' (0x41), while an accented letter or a digit stays as
// it is. Both sides of a shortcut comparison go through here.
char16_t UpperAscii(char16_t ch) { return ch >= u'a' && ch <= u'z' ? ch - (u'a' - u'A') : ch; }

// Tests for a part of the name, so a derived class counts as a label too if its class name
// contains LabelUI.
bool IsLabelClass(const CControlUI* control) {
  return CUiString(control->GetClass()).Find(u"LabelUI") >= 0;
}

// A focused rich edit that takes Tab gets the key for its text.
bool KeepsTab(CControlUI* focus) {
  if (focus == nullptr || !focus->IsVisible() || !focus->IsEnabled()) return false;
  if (CUiString(focus->GetClass()).Find(u"RichEditUI") < 0) return false;
  // The cast from the interface pointer checks nothing, so the object behind "TextInput" must
  // really be an ITextInputUI; null is treated as not wanting Tab.
  auto* input = static_cast<ITextInputUI*>(focus->GetInterface(u"TextInput"));
  return input != nullptr && input->WantsTabKey();
}

CControlUI* FindCtrlTabReceiver(CControlUI* control, void*) {
  return (control->GetControlFlags() & 8) != 0 ? control : nullptr;
}

// State shared by the FindShortcut calls of one search. Start each search with a fresh one, since
// a leftover found would make the first control that is no label win. The key must already be
// upper case.
struct ShortcutSearch {
  char16_t key;
  bool found = false;
};

// A label's shortcut marks the search as found and the next control that is no label wins.
CControlUI* FindShortcut(CControlUI* control, void* data) {
  auto* search = static_cast<ShortcutSearch*>(data);
  // A match that is no label is returned in this same call; a label only sets the flag and the
  // walk goes on to the control it labels.
  if (!search->found && control->IsVisible() && UpperAscii(control->GetShortcut()) == search->key) {
    search->found = true;
  }
  return search->found && !IsLabelClass(control) ? control : nullptr;
}

struct AccessKeySearchData {
  int key;
  uint32_t modifiers;
};

CControlUI* FindAccessKey(CControlUI* control, void* data) {
  const auto* search = static_cast<const AccessKeySearchData*>(data);
  if (!control->IsVisible() || control->GetAccessKey() != search->key) return nullptr;
  // A control that names no modifiers answers to Alt. The comparison is exact: with Ctrl and Shift
  // held, a control that asks for Ctrl alone does not match.
  const uint32_t modifiers =
      control->GetAccessKeyModifiers() != 0 ? control->GetAccessKeyModifiers() : kAccKeyAlt;
  return modifiers == search->modifiers ? control : nullptr;
}

}  // namespace

void CPaintManagerUI::MessageLoop() { RunMessageLoop(ThreadMessageLoopEnv()); }

bool CPaintManagerUI::TranslateMessage(const MSG* msg) {
  // Every loop of the engine passes here before DispatchMessage: a message the gate drops is
  // taken as handled.
  if (!AdmitPostedMessage(*msg)) return true;
  auto* message = const_cast<MSG*>(msg);
  const CUiPtrArray& managers = GetPaintManagers();
  // The translators run first and may change the message, because its fields are read for
  // PreMessageHandler only afterwards.
  auto consumes = [message](CPaintManagerUI* manager) {
    return manager->TranslateAccelerator(message) ||
           manager->PreMessageHandler(message->message, message->wParam, message->lParam);
  };
  // GetParent returns the owner for a popup, so without this test an owned popup's messages would
  // also be offered to its owner's manager.
  const bool child = (GetWindowLongW(msg->hwnd, GWL_STYLE) & WS_CHILD) != 0;
  // By index: a handler may close a window and so shorten the list.
  for (int i = 0; i < managers.GetSize(); ++i) {
    auto* manager = static_cast<CPaintManagerUI*>(managers[i]);
    HWND paint = manager->GetPaintWindow();
    // The manager of the target window decides alone and ends the search. Managers of ancestor
    // windows get a child's message only if they stand earlier in the list, or if the child has no
    // manager of its own.
    if (paint == msg->hwnd) return consumes(manager);
    if (!child) continue;
    for (HWND parent = GetParent(msg->hwnd); parent != nullptr; parent = GetParent(parent)) {
      if (parent == paint) {
        if (consumes(manager)) return true;
        break;
      }
    }
  }
  return false;
}

bool CPaintManagerUI::TranslateAccelerator(MSG* msg) {
  for (int i = 0; i < translators_.GetSize(); ++i) {
    // Zero is the translator's answer for "handled", as with S_OK; the first one to give it keeps
    // the message from the rest.
    if (static_cast<ITranslateAccelerator*>(translators_[i])->TranslateAccelerator(msg) == 0) {
      return true;
    }
  }
  return false;
}

bool CPaintManagerUI::PreMessageHandler(UINT msg, WPARAM wparam, LPARAM lparam) {
  for (int i = 0; i < pre_message_filters_.GetSize(); ++i) {
    bool handled = false;
    // Only the handled flag counts here; the value the filter returns is ignored. Filters run in
    // list order, ahead of the built-in key handling below.
    static_cast<IMessageFilterUI*>(pre_message_filters_[i])
        ->MessageHandler(msg, wparam, lparam, handled);
    if (handled) return true;
  }
  switch (msg) {
    case WM_KEYDOWN:
      if (wparam == VK_TAB) {
        // A negative GetKeyState means the key is down, as of the message being processed rather
        // than at this very instant.
        if (GetKeyState(VK_CONTROL) < 0) {
          // The receiver is looked up on the first Ctrl+Tab and then kept, so later presses reach
          // the same control without a new search.
          if (ctrl_tab_receiver_ == nullptr && root_ != nullptr) {
            ctrl_tab_receiver_ =
                root_->FindControl(FindCtrlTabReceiver, nullptr,
                                   kFindVisible | kFindEnabled | kFindTopFirst | kFindMeFirst);
          }
          // Ctrl+Tab is consumed even with no receiver, so it never falls through to the plain Tab
          // handling below.
          if (ctrl_tab_receiver_ == nullptr) return true;
          UiEvent event;
          event.Type = kEventCtrlTab;
          event.pSender = ctrl_tab_receiver_;
          event.dwTimestamp = GetTickCount();
          event.ptMouse = last_mouse_pos_;
          event.wKeyState = MapKeyState();
          // 1 asks for the next item, 0 (Shift held) for the previous one.
          event.wParam = GetKeyState(VK_SHIFT) < 0 ? 0 : 1;
          ctrl_tab_receiver_->Event(event);
          return true;
        }
        if (KeepsTab(focus_)) return false;
        SetNextTabControl(GetKeyState(VK_SHIFT) >= 0);
        keyboard_focus_ = true;
        return true;
      }
      // A modifier pressed by itself would otherwise be searched for as an access key, with its
      // own state already counted as held.
      if (wparam == VK_SHIFT || wparam == VK_CONTROL || wparam == VK_MENU) return false;
      // The key goes on to the window even if a control was activated by it.
      AccessKeySearch(wparam);
      return false;
    case WM_SYSCHAR: {
      if (root_ == nullptr) return false;
      ShortcutSearch search{UpperAscii(static_cast<char16_t>(wparam))};
      CControlUI* control =
          root_->FindControl(FindShortcut, &search, kFindEnabled | kFindTopFirst | kFindMeFirst);
      // Unclaimed Alt characters go on, so that Windows can still use them for menus.
      if (control == nullptr) return false;
      control->SetFocus();
      control->Activate();
      keyboard_focus_ = true;
      return true;
    }
    case WM_SYSKEYDOWN:
      if (focus_ != nullptr) {
        UiEvent event;
        event.Type = kEventSysKey;
        event.pSender = focus_;
        event.dwTimestamp = GetTickCount();
        event.ptMouse = last_mouse_pos_;
        event.chKey = static_cast<char16_t>(wparam);
        event.wKeyState = MapKeyState();
        focus_->Event(event);
      }
      // The focused control sees the key before the access key search, which may move the focus.
      // Returning false keeps system keys such as Alt+F4 working.
      AccessKeySearch(wparam);
      return false;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // Pressing a mouse button ends the keyboard focus state that Tab and shortcuts switch on.
      keyboard_focus_ = false;
      return false;
    default:
      return false;
  }
}

void CPaintManagerUI::AccessKeySearch(WPARAM key) {
  const bool alt = GetKeyState(VK_MENU) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  // A key without any modifier is ordinary input and starts no search.
  if ((!alt && !shift && !ctrl) || root_ == nullptr) return;
  AccessKeySearchData search{static_cast<int>(key), (alt ? kAccKeyAlt : 0u) |
                                                        (shift ? kAccKeyShift : 0u) |
                                                        (ctrl ? kAccKeyCtrl : 0u)};
  CControlUI* control = root_->FindControl(
      FindAccessKey, &search, kFindVisible | kFindEnabled | kFindTopFirst | kFindMeFirst);
  if (control == nullptr) return;
  control->SetFocus();
  control->OnAccessKey();
}

bool CPaintManagerUI::AddTranslateAccelerator(ITranslateAccelerator* translator) {
  return translators_.Add(translator);
}
bool CPaintManagerUI::RemoveTranslateAccelerator(ITranslateAccelerator* translator) {
  return RemoveFirst(translators_, translator);
}
bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) {
  return pre_message_filters_.Add(filter);
}
bool CPaintManagerUI::AddPreMessageFilterFirst(CMessageFilterDelegateBase* filter) {
  // The list stores untyped pointers and reads them back as IMessageFilterUI. The cast comes first
  // because the base part may lie at another address than the delegate object, and removal
  // compares that same address.
  return pre_message_filters_.InsertAt(0, static_cast<IMessageFilterUI*>(filter));
}
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) {
  return RemoveFirst(pre_message_filters_, filter);
}
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
  return message_filters_.Add(filter);
}
bool CPaintManagerUI::AddMessageFilterFirst(CMessageFilterDelegateBase* filter) {
  return message_filters_.InsertAt(0, static_cast<IMessageFilterUI*>(filter));
}
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
  return RemoveFirst(message_filters_, filter);
}
bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) { return notifiers_.Add(notifier); }
bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
  return RemoveFirst(notifiers_, notifier);
}

// One listener per control: a second call for the same control replaces the first listener.
void CPaintManagerUI::SetSubtreeNotifier(CControlUI* control, INotifyUI* listener) {
  subtree_notifiers_[control] = listener;
}

bool CPaintManagerUI::RemoveSubtreeNotifier(CControlUI* control) {
  return subtree_notifiers_.erase(control) > 0;
}

void CPaintManagerUI::SendNotify(CControlUI* sender, const char16_t* type, WPARAM wparam,
                                 LPARAM lparam, bool async) {
  UiNotification msg;
  msg.pSender = sender;
  msg.sType = type;
  msg.wParam = wparam;
  msg.lParam = lparam;
  SendNotify(msg, async);
}

// Position and time are set here, over whatever the caller filled in. They describe the moment of
// sending, also for a notification that is delivered later.
void CPaintManagerUI::SendNotify(UiNotification& msg, bool async) {
  msg.ptMouse = last_mouse_pos_;
  msg.dwTimestamp = GetTickCount();
  if (virtual_windows_ && msg.pSender != nullptr) msg.sVirtualWnd = msg.pSender->GetVirtualWnd();
  if (async) {
    // The queue owns this copy until DeliverQueuedNotifications deletes it, so the caller's
    // message may go out of scope.
    async_notify_.Add(new UiNotification(msg));
    return;
  }
  if (msg.pSender != nullptr) {
    // The delegates' answer only ends their own walk.
    if (msg.pSender->OnNotify.HasDelegates()) msg.pSender->OnNotify.Invoke(&msg);
    // The sender is tested again because the delegates get the message by pointer and may have
    // cleared it.
    if (msg.pSender != nullptr && !subtree_notifiers_.empty()) {
      const bool focus_change = msg.sType == u"setfocus" || msg.sType == u"killfocus";
      // A copy: a listener may attach or detach subtrees.
      const std::vector<std::pair<CControlUI*, INotifyUI*>> entries(subtree_notifiers_.begin(),
                                                                    subtree_notifiers_.end());
      for (const auto& [control, listener] : entries) {
        // Focus changes go to every subtree listener, wherever the sender sits, so a listener also
        // hears of focus moving outside its own subtree.
        if (focus_change || msg.pSender->IsDescendantOf(control, false)) listener->Notify(msg);
      }
    }
  }
  for (int i = 0; i < notifiers_.GetSize(); ++i) {
    static_cast<INotifyUI*>(notifiers_[i])->Notify(msg);
  }
}

void CPaintManagerUI::DeliverQueuedNotifications() {
  while (!async_notify_.IsEmpty()) {
    auto* msg = static_cast<UiNotification*>(async_notify_[0]);
    // Taken off the queue before delivery, so a handler that calls this method again cannot
    // deliver it twice. Notifications queued by handlers meanwhile are delivered in this same
    // loop.
    async_notify_.Remove(0);
    if (msg->pSender != nullptr && msg->pSender->OnNotify.HasDelegates()) {
      msg->pSender->OnNotify.Invoke(msg);
    }
    for (int i = 0; i < notifiers_.GetSize(); ++i) {
      static_cast<INotifyUI*>(notifiers_[i])->Notify(*msg);
    }
    delete msg;
  }
}

// Starts a timer for a control and id pair. A pair that is already running is refused and keeps
// its old interval; a stopped one restarts under its former window timer id.
bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapse) {
  for (int i = 0; i < timers_.GetSize(); ++i) {
    auto* timer = static_cast<TimerRecord*>(timers_[i]);
    if (timer->control != control || timer->window != paint_window_ || timer->id != id) continue;
    if (!timer->killed) return false;
    // On failure the record stays marked as stopped, so a later call can try again.
    if (SetEngineTimer(paint_window_, timer->window_timer_id, elapse) == 0) return false;
    timer->killed = false;
    return true;
  }
  // Every record, live or stopped, keeps its window timer id for itself, so the counter
  // moves past the ids still held; with all of them held there is no timer to give.
  auto in_use = [this](UINT window_id) {
    for (int i = 0; i < timers_.GetSize(); ++i) {
      const auto* timer = static_cast<const TimerRecord*>(timers_[i]);
      if (timer->window == paint_window_ && timer->window_timer_id == window_id) return true;
    }
    return false;
  };
  UINT window_id = 0;
  bool found = false;
  // The counter moves before each test, so 255 tries visit every id once. With the counter at 253
  // and id 254 held, the next candidate is 0.
  for (UINT tries = 0; tries < kWindowTimerIds && !found; ++tries) {
    timer_counter_ = (timer_counter_ + 1) % kWindowTimerIds;
    window_id = timer_counter_;
    found = !in_use(window_id);
  }
  if (!found) {
    // Stopped records hold their ids only for a restart: with every id held, the oldest
    // stopped one gives its id up (a later start of its pair makes a new record), so only
    // as many live timers as there are ids can exhaust them.
    for (int i = 0; i < timers_.GetSize() && !found; ++i) {
      auto* timer = static_cast<TimerRecord*>(timers_[i]);
      if (timer->window != paint_window_ || !timer->killed) continue;
      window_id = timer->window_timer_id;
      delete timer;
      // Setting found ends the loop, so the shift of the later entries does no harm.
      timers_.Remove(i);
      found = true;
    }
  }
  if (!found) return false;
  if (SetEngineTimer(paint_window_, window_id, elapse) == 0) return false;
  timers_.Add(new TimerRecord{control, id, paint_window_, window_id, false});
  return true;
}

// Stops the timer but keeps its record, and with it the window timer id, for a restart by
// SetTimer. A timer already stopped gives false.
bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
  for (int i = 0; i < timers_.GetSize(); ++i) {
    auto* timer = static_cast<TimerRecord*>(timers_[i]);
    if (timer->control == control && timer->window == paint_window_ && timer->id == id &&
        !timer->killed) {
      if (IsWindow(paint_window_)) KillEngineTimer(timer->window, timer->window_timer_id);
      timer->killed = true;
      return true;
    }
  }
  return false;
}

// Unlike KillTimer, this also deletes the records, stopped ones included, and so frees their ids.
// Records match by control address, so one left behind would also match a later control at the
// same address.
void CPaintManagerUI::KillTimers(CControlUI* control) {
  // Backwards, because Remove shifts the later entries down and a forward walk would skip one.
  for (int i = timers_.GetSize() - 1; i >= 0; --i) {
    auto* timer = static_cast<TimerRecord*>(timers_[i]);
    if (timer->control != control || timer->window != paint_window_) continue;
    if (!timer->killed) KillEngineTimer(timer->window, timer->window_timer_id);
    delete timer;
    timers_.Remove(i);
  }
}

void CPaintManagerUI::RemoveAllTimers() {
  for (int i = 0; i < timers_.GetSize(); ++i) {
    auto* timer = static_cast<TimerRecord*>(timers_[i]);
    if (timer->window == paint_window_) {
      // Only the kill call depends on the window still existing; the record is deleted either way.
      if (!timer->killed && IsWindow(paint_window_)) {
        KillEngineTimer(timer->window, timer->window_timer_id);
      }
      delete timer;
    }
  }
  timers_.Empty();
}

}  // namespace UiLib
