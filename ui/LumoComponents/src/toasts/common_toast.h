// A short message floating centred over a window's content. Timed toasts of one window queue
// up and show one after the other, each for its duration; a toast with a close button, or one
// of duration -1, shows at once and stays until it is closed. UI thread only.
#pragma once

#include <memory>

#include "ui/UiLib/Core/layout/fragment_container_ui.h"

namespace UiLib {
class CPaintManagerUI;
}

namespace lumo {

class IToastBase {
 public:
  virtual void Close() = 0;

 protected:
  ~IToastBase() = default;
};

class CommonToast : public UiLib::CFragmentContainerUI, public IToastBase {
 public:
  // The id of the paint-manager timer that ends a timed toast.
  static constexpr UINT kCloseTimerId = 0x5C02;
  static constexpr int kDefaultDuration = 2000;
  static constexpr int kNoTimeout = -1;

  // An icon and a text (icon id 0: the text only, ShowText) over the manager's root, for
  // `duration_ms`; with kNoTimeout the toast is shown at once and stays. Null without a root
  // that is a container.
  static CommonToast* ShowIconText(UiLib::CPaintManagerUI* manager, int icon_id,
                                   const char16_t* text, int duration_ms);
  static CommonToast* ShowText(UiLib::CPaintManagerUI* manager, const char16_t* text,
                               int duration_ms);
  // Puts a hidden toast hosting `fragment` (owned from now on) over `root`. A timed toast is
  // shown by its window's queue; the caller shows a user-close toast or one of kNoTimeout
  // itself. Null, with the fragment deleted, when the root is not a container.
  static CommonToast* Show(UiLib::CControlUI* root, UiLib::WindowFragment* fragment,
                           int duration_ms, bool user_close);
  // Whether a toast kept by a caller still exists.
  static bool IsAlive(const CommonToast* toast);

  explicit CommonToast(bool user_close);
  ~CommonToast() override;

  // Joins the window's queue unless the toast waits for its close button or has no timeout.
  void DoInit() override;
  // A toast taken out of its parent stops following the parent's size.
  void DoUninit() override;
  // The close timer's tick closes the toast.
  void DoEvent(UiLib::UiEvent& event) override;
  // Leaves the queue (the next toast shows at once) and the parent, which deletes it. Nothing
  // without a container parent.
  void Close() override;

  int GetDuration() const { return duration_; }
  void SetDuration(int duration_ms) { duration_ = duration_ms; }
  bool IsUserClose() const { return user_close_; }
  bool IsCloseTimerRunning() const { return timer_running_; }

 private:
  friend class ToastQueue;
  struct Registration;

  // Made visible by the queue, with the close timer started.
  void Start();
  void StopTimer();
  // The parent's OnSize delegate: measures the toast and centres it.
  bool OnParentSize(void* param);
  void StopCentring();

  int duration_ = kDefaultDuration;
  bool user_close_;
  bool timer_running_ = false;
  UiLib::CControlUI* centred_in_ = nullptr;
  std::unique_ptr<Registration> registration_;
};

}  // namespace lumo
