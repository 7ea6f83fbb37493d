// The content of a toast: an icon and a text, a text only, or a text with a close button,
// each from its own layout in the engine's package. An icon's text takes one line when it
// fits the toast's widest content, else it wraps.
#pragma once

#include "ui/UiLib/Core/layout/window_fragment.h"

namespace UiLib {
class CLabelUI;
}

namespace lumo {

class Icon;
class IToastBase;

class IconTextToastFragment : public UiLib::WindowFragment {
 public:
  enum Kind : int { kIconText = 1, kTextOnly = 2, kUserClose = 3 };

  // icon_id 0: no icon (the ids of the icon control).
  IconTextToastFragment(int icon_id, const char16_t* text, int kind);

  // "lumo\toast\TextOnlyToast.xml", "lumo\toast\UserCloseToast.xml", and for any other
  // kind "lumo\toast\IconTextToast.xml".
  UiLib::CUiString GetLayoutFile() const override;
  // Fills the parts the layout has: the one-line label or the wrapping one, and the icon.
  void OnAttached() override;
  // A "click" of the control named "close" closes the owning toast.
  void Notify(UiLib::UiNotification& msg) override;

  // The toast a user-close fragment closes; not owned.
  void SetOwner(IToastBase* owner) { owner_ = owner; }
  int GetIconId() const { return icon_id_; }
  int GetKind() const { return kind_; }

 private:
  int icon_id_;
  UiLib::CUiString text_;
  int kind_;
  Icon* icon_ = nullptr;
  UiLib::CLabelUI* single_line_ = nullptr;
  UiLib::CLabelUI* content_ = nullptr;
  IToastBase* owner_ = nullptr;
};

}  // namespace lumo
