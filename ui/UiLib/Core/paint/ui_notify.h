// The records and listener interfaces through which messages and named notifications reach
// the engine's objects beside normal window dispatch.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

class CControlUI;

// A named notification ("click", "setfocus", "windowinit", ...).
struct UiNotification {
  CUiString sType;
  CUiString sVirtualWnd;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse{0, 0};
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// The lParam of the touch events: client pixels, the touch id and the platform's time.
struct UiTouchRecord {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t id = 0;
  uint32_t reserved = 0;
  DWORD time = 0;
};

class INotifyUI {
 public:
  virtual void Notify(UiNotification& msg) = 0;

 protected:
  ~INotifyUI() = default;
};

class IMessageFilterUI {
 public:
  // Setting `handled` ends the walk over the filters with the returned result.
  virtual LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) = 0;
  virtual ~IMessageFilterUI() = default;
};

class ITranslateAccelerator {
 public:
  // 0: the message was translated and is consumed.
  virtual LRESULT TranslateAccelerator(MSG* msg) = 0;

 protected:
  ~ITranslateAccelerator() = default;
};

// A member function of some object used as a message filter.
class CMessageFilterDelegateBase : public IMessageFilterUI {
 public:
  CMessageFilterDelegateBase(void* object, void* user_data)
      : object_(object), user_data_(user_data) {}
  LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override = 0;
  // A new heap copy; the caller owns it.
  virtual CMessageFilterDelegateBase* Copy() const = 0;

  void* GetTarget() const { return object_; }
  void* GetUserData() const { return user_data_; }

 private:
  void* object_;
  void* user_data_;
};

template <class T>
class CMessageFilterDelegate : public CMessageFilterDelegateBase {
 public:
  using Fn = LRESULT (T::*)(UINT, WPARAM, LPARAM, bool&);
  CMessageFilterDelegate(T* object, Fn fn, void* user_data = nullptr)
      : CMessageFilterDelegateBase(object, user_data), fn_(fn) {}
  LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override {
    return (static_cast<T*>(GetTarget())->*fn_)(msg, wparam, lparam, handled);
  }
  CMessageFilterDelegateBase* Copy() const override { return new CMessageFilterDelegate(*this); }

 private:
  Fn fn_;
};

}  // namespace UiLib
