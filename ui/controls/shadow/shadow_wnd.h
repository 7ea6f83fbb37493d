// The skinned window of the engine's dialogs and drop-down windows: it may draw a shadow
// border around itself (a focused and an unfocused image), puts the engine's caption bar at
// its top right and answers the caption buttons. It deletes itself once its window is gone.
#pragma once

#include <memory>

#include "ui/UiLib/Core/window/window_impl_base.h"
#include "ui/controls/shadow/shadow_owner.h"

namespace UiLib {

class ShadowWnd : public WindowImplBase {
 public:
  static constexpr char16_t kNonClientBarFile[] = u"lumo\\window\\NonClientBar.xml";

  // With a shadow, the border is made now and its window with this window's.
  explicit ShadowWnd(bool with_shadow);
  ~ShadowWnd() override;

  // WM_CLOSE first enables the window to re-enable. With a shadow, after the base handling:
  // SC_CLOSE answers 1, and so does every message the shadow owner took.
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  // The base's step, then the object deletes itself.
  void OnFinalMessage(HWND hwnd) override;
  CUiString GetNonClientBarFile() override { return CUiString(kNonClientBarFile); }
  // A "click" goes to OnCaptionClick first, then to the base's pump (and its OnClick).
  void Notify(UiNotification& msg) override;

  // "minbtn", "maxbtn", "restorebtn" and "closebtn" by the sender's name.
  virtual void OnCaptionClick(UiNotification& msg);
  // Close(1).
  virtual void CloseWindow(UiNotification& msg);
  // WM_SYSCOMMAND with SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE.
  virtual void Minimize(UiNotification& msg);
  virtual void Maximize(UiNotification& msg);
  virtual void Restore(UiNotification& msg);

  ShadowOwner* GetShadowOwner() const { return shadow_owner_.get(); }

 protected:
  bool with_shadow_;
  // Derived dialogs set it: enabled again when this window closes.
  HWND reenable_window_ = nullptr;
  std::unique_ptr<ShadowOwner> shadow_owner_;
};

}  // namespace UiLib
