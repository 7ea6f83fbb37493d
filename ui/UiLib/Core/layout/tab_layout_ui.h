// Shows one of its children, the selected page, over its whole inner area; the other pages
// are hidden.
#pragma once

#include "ui/UiLib/Core/control/container_ui.h"

namespace UiLib {

class CTabLayoutUI : public CContainerUI {
 public:
  const char16_t* GetClass() const override { return u"TabLayoutUI"; }
  // "TabLayout" gives the layout; other names go to the container.
  void* GetInterface(const char16_t* name) override;
  // Places the selected page and the floating children; hidden pages keep their rectangle.
  // No scroll bars.
  void SetPos(RECT rect) override;
  // "selectedid"; the rest goes to the container.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  // The first visible page added to a layout without a selection becomes the selected one;
  // any other page is hidden.
  bool Add(CControlUI* control) override;
  // As Add; a page inserted at or before the selected page keeps its visibility and moves
  // the selection up by one.
  bool AddAt(CControlUI* control, int index) override;
  // Removing the selected page selects and shows the first one left.
  bool Remove(CControlUI* control) override;
  void RemoveAll() override;

  // False for an index outside the children. Shows, focuses and places the page, hides the
  // others, moves the tab focus on and sends "tabselect" (wParam the new index, lParam the
  // old one); selecting the selected page again sends nothing.
  bool SelectItem(int index);
  int GetCurSel() const { return selected_; }

 private:
  int selected_ = -1;
};

}  // namespace UiLib
