/*
 * Routes a notification to a handler chosen by its type and the sender's name. NotifyPump offers
 * it first to the pumps registered for the virtual window it names, then to this object.
 * LoopDispatch walks the static maps from the most derived class to the root and stops at the
 * first map with a matching entry.
 */
#include "ui/UiLib/Core/paint/notify_pump.h"

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"

namespace UiLib {

namespace {

bool IsEmptyName(const char16_t* name) { return name == nullptr || name[0] == u'\0'; }

// The entry for the sender's name, else the last entry of the type for any control.
const NotifyMapEntry* FindEntry(const NotifyMapEntry* entries, const CUiString& type,
                                const CUiString& sender) {
  const NotifyMapEntry* any_control = nullptr;
  // The array must end with a kNotifySigEnd entry, since no length is passed.
  for (const NotifyMapEntry* e = entries; e->signature != kNotifySigEnd; ++e) {
    if (e->type == nullptr || type != e->type) continue;
    if (IsEmptyName(e->control)) {
      // Kept, not returned, since a later entry may still name the sender.
      any_control = e;
    } else if (sender == e->control) {
      return e;
    }
  }
  return any_control;
}

}  // namespace

const NotifyMessageMap* CNotifyPump::GetThisMessageMap() {
  static const NotifyMapEntry kEntries[] = {{nullptr, nullptr, kNotifySigEnd, nullptr, nullptr}};
  static const NotifyMessageMap kMap{nullptr, kEntries};
  return &kMap;
}

bool CNotifyPump::AddVirtualWnd(const char16_t* name, CNotifyPump* pump) {
  if (IsEmptyName(name) || pump == nullptr) return false;
  return virtual_wnds_.Insert(name, pump);
}

bool CNotifyPump::RemoveVirtualWnd(const char16_t* name) {
  return !IsEmptyName(name) && virtual_wnds_.Remove(name);
}

void CNotifyPump::NotifyPump(UiNotification& msg) {
  if (!msg.sVirtualWnd.IsEmpty()) {
    for (int i = 0; i < virtual_wnds_.GetSize(); ++i) {
      const char16_t* key = virtual_wnds_.GetAt(i);
      if (key == nullptr || !detail::EqualsAsciiNoCase(key, msg.sVirtualWnd.GetData())) continue;
      auto* pump = static_cast<CNotifyPump*>(virtual_wnds_.Find(key, false));
      // A pump without a matching entry leaves the notification to the next pump of that name and
      // finally to this object.
      if (pump != nullptr && pump->LoopDispatch(msg)) return;
    }
  }
  LoopDispatch(msg);
}

bool CNotifyPump::LoopDispatch(UiNotification& msg) {
  // Without a sender the name is empty, so only entries for any control can match.
  const CUiString sender = msg.pSender != nullptr ? msg.pSender->GetName() : CUiString();
  for (const NotifyMessageMap* map = GetMessageMap(); map != nullptr;
       map = map->base_map != nullptr ? map->base_map() : nullptr) {
    const NotifyMapEntry* entry = FindEntry(map->entries, msg.sType, sender);
    if (entry == nullptr) continue;
    switch (entry->signature) {
      case kNotifySigWParamLParam:
        (this->*entry->wl_handler)(msg.wParam, msg.lParam);
        return true;
      case kNotifySigNotify:
        (this->*entry->msg_handler)(msg);
        return true;
      default:
        // An unknown signature ends the search, so base class maps are not tried.
        return false;
    }
  }
  return false;
}

}  // namespace UiLib
