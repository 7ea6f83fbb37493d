// The notification dispatch of skinned windows: each class has a static message map (its
// entries and a link to its base class's map), and a pump walks the maps from the most
// derived class to the root. Named virtual windows get a notification addressed to them first.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/paint/ui_notify.h"
#include "ui/UiLib/Core/base/ui_string_ptr_map.h"

namespace UiLib {

class CNotifyPump;

// Handler signatures of a map entry; 0 ends an entry array.
enum NotifySignature : uint32_t {
  kNotifySigEnd = 0,
  kNotifySigWParamLParam = 1,  // LRESULT (WPARAM, LPARAM)
  kNotifySigNotify = 2,        // void (UiNotification&)
};

using NotifyWLHandler = LRESULT (CNotifyPump::*)(WPARAM, LPARAM);
using NotifyMsgHandler = void (CNotifyPump::*)(UiNotification&);

struct NotifyMapEntry {
  const char16_t* type;
  // Empty (or null) matches every control.
  const char16_t* control;
  uint32_t signature;
  NotifyWLHandler wl_handler;
  NotifyMsgHandler msg_handler;
};

struct NotifyMessageMap {
  // Null for the root class.
  const NotifyMessageMap* (*base_map)();
  const NotifyMapEntry* entries;
};

class CNotifyPump {
 public:
  CNotifyPump() = default;
  virtual ~CNotifyPump() = default;
  CNotifyPump(const CNotifyPump&) = delete;
  CNotifyPump& operator=(const CNotifyPump&) = delete;

  virtual const NotifyMessageMap* GetMessageMap() const { return GetThisMessageMap(); }
  // The root map: empty.
  static const NotifyMessageMap* GetThisMessageMap();

  // A pump that takes the notifications addressed to the virtual window `name` (not owned).
  // False when the name is taken.
  bool AddVirtualWnd(const char16_t* name, CNotifyPump* pump);
  bool RemoveVirtualWnd(const char16_t* name);
  // Virtual windows first, then this object's own maps.
  void NotifyPump(UiNotification& msg);
  // True when an entry of this object's maps took the notification.
  bool LoopDispatch(UiNotification& msg);

 private:
  CUiStringPtrMap virtual_wnds_;
};

}  // namespace UiLib

// In a class derived from CNotifyPump: declares its map.
#define UILIB_DECLARE_NOTIFY_MAP()                             \
 public:                                                       \
  static const ::UiLib::NotifyMessageMap* GetThisMessageMap(); \
  const ::UiLib::NotifyMessageMap* GetMessageMap() const override;

// In one source file: UILIB_BEGIN_NOTIFY_MAP(cls), its entries, then
// UILIB_END_NOTIFY_MAP(base class), whose map is searched after this one.
#define UILIB_BEGIN_NOTIFY_MAP(cls)                                                           \
  const ::UiLib::NotifyMessageMap* cls::GetMessageMap() const { return GetThisMessageMap(); } \
  const ::UiLib::NotifyMessageMap* cls::GetThisMessageMap() {                                 \
    using ThisClass = cls;                                                                    \
    static const ::UiLib::NotifyMapEntry kEntries[] = {
#define UILIB_ON_NOTIFY(type, control, fn)            \
  {type, control, ::UiLib::kNotifySigNotify, nullptr, \
   static_cast<::UiLib::NotifyMsgHandler>(&ThisClass::fn)},
#define UILIB_ON_NOTIFY_WL(type, control, fn)      \
  {type, control, ::UiLib::kNotifySigWParamLParam, \
   static_cast<::UiLib::NotifyWLHandler>(&ThisClass::fn), nullptr},
#define UILIB_END_NOTIFY_MAP(base)                                                 \
  { nullptr, nullptr, ::UiLib::kNotifySigEnd, nullptr, nullptr }                   \
  }                                                                                \
  ;                                                                                \
  static const ::UiLib::NotifyMessageMap kMap{&base::GetThisMessageMap, kEntries}; \
  return &kMap;                                                                    \
  }
