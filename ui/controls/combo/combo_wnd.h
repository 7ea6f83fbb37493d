// The combo's popup: a top-level tool window under or above the combo with a paint manager of
// its own, whose root column holds the combo's elements while it is open. Return, Escape
// (which restores the selection from before opening), a click on an element or the loss of
// the focus close it; closing gives the elements back to the combo. It deletes itself. It
// casts the engine's popup shadow, as the other popups do.
#pragma once

#include <memory>

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/window_wnd.h"
#include "ui/controls/shadow/popup_shadow_border.h"
#include "ui/controls/shadow/shadow_owner.h"

namespace UiLib {

class CComboUI;
class CVerticalLayoutUI;

class CComboWnd : public CWindowWnd {
 public:
  // Measures, places and shows the popup for `owner`; false when the window cannot be made,
  // and then the object is gone.
  bool Init(CComboUI* owner);

  const char16_t* GetWindowClassName() const override { return u"ComboWnd"; }
  UINT GetClassStyle() const override { return CS_DROPSHADOW; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  void OnFinalMessage(HWND hwnd) override;

  // Scrolls the column so that the element is inside it; nothing without a selection.
  void EnsureVisible(int index);
  CVerticalLayoutUI* GetLayout() const { return layout_; }
  CPaintManagerUI& GetPaintManager() { return pm_; }
  // Gives the elements back now and forgets the combo: the combo is going away.
  void DetachOwner();

 private:
  ~CComboWnd() override = default;
  void GiveElementsBack();
  LRESULT HandleOwnMessage(UINT msg, WPARAM wparam, LPARAM lparam);

  CPaintManagerUI pm_;
  CComboUI* owner_ = nullptr;
  CVerticalLayoutUI* layout_ = nullptr;
  int old_sel_ = -1;
  ShadowOwner shadow_{std::make_unique<CPopupShadowBorder>()};
};

}  // namespace UiLib
