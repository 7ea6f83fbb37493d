/*
 * Keeps selected_ as the index of the shown page, or -1 without one, and shifts it as children
 * come and go. SelectItem changes the index first, then the visibility, and notifies last, when
 * the pages are already in their new state. SetPos goes by the index and leaves the unselected
 * pages where they were.
 */
#include <algorithm>
#include <string_view>

#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/layout/tab_layout_ui.h"

namespace UiLib {

void* CTabLayoutUI::GetInterface(const char16_t* name) {
  if (std::u16string_view(name) == u"TabLayout") return this;
  return CContainerUI::GetInterface(name);
}

bool CTabLayoutUI::Add(CControlUI* control) {
  // The container's Add goes through the virtual AddAt, which would apply the rule twice.
  if (!CContainerUI::AddAt(control, GetCount())) return false;
  if (selected_ == -1 && control->IsVisible()) {
    selected_ = GetItemIndex(control);
  } else {
    control->SetVisible(false);
  }
  return true;
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  if (selected_ == -1 && control->IsVisible()) {
    selected_ = GetItemIndex(control);
  } else if (selected_ != -1 && index <= selected_) {
    // With page 2 selected, an insertion at 1 pushes that page to 3.
    ++selected_;
  } else {
    control->SetVisible(false);
  }
  return true;
}

bool CTabLayoutUI::Remove(CControlUI* control) {
  if (control == nullptr) return false;
  // Looked up before the removal, while the control is still in the list.
  const int index = GetItemIndex(control);
  if (!CContainerUI::Remove(control)) return false;
  if (index == selected_) {
    if (GetCount() > 0) {
      // The first page left takes over without a "tabselect", which SelectItem alone sends.
      selected_ = 0;
      GetItemAt(0)->SetVisible(true);
    } else {
      selected_ = -1;
    }
    NeedParentUpdate();
  } else if (index < selected_) {
    --selected_;
  }
  return true;
}

void CTabLayoutUI::RemoveAll() {
  selected_ = -1;
  CContainerUI::RemoveAll();
  NeedParentUpdate();
}

bool CTabLayoutUI::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  if (index == selected_) return true;
  const int old = selected_;
  selected_ = index;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* page = GetItemAt(i);
    if (i == index) {
      page->SetVisible(true);
      page->SetFocus();
      // The page must be visible by now, or SetPos would skip it. An old page further on is still
      // visible here, but SetPos passes over it by index.
      SetPos(item_);
    } else {
      page->SetVisible(false);
    }
  }
  if (manager_ != nullptr) {
    manager_->SetNextTabControl(true);
    manager_->SendNotify(this, u"tabselect", WPARAM(index), LPARAM(old), false);
  }
  return true;
}

void CTabLayoutUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  const RECT inner = InnerRect();
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    if (i != selected_) continue;
    const RECT pad = child->GetPadding();
    const RECT r{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right,
                 inner.bottom - pad.bottom};
    SIZE sz = child->GetFixedSize();
    // A fixed size of 0 fills the area inside the padding. A width of 100 with 60 of padding on
    // each side would give -20, so it becomes 0.
    if (sz.cx == 0) sz.cx = std::max<LONG>(0, r.right - r.left);
    if (sz.cy == 0) sz.cy = std::max<LONG>(0, r.bottom - r.top);
    // Raised to the minimum first, so the maximum wins when they cross.
    sz.cx = std::min(std::max(int(sz.cx), child->GetMinWidth()), child->GetMaxWidth());
    sz.cy = std::min(std::max(int(sz.cy), child->GetMinHeight()), child->GetMaxHeight());
    child->SetPos({r.left, r.top, r.left + sz.cx, r.top + sz.cy});
  }
}

void CTabLayoutUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  // SelectItem refuses an index that has no page yet, so the attribute takes effect once the page
  // has been added.
  if (std::u16string_view(name) == u"selectedid") SelectItem(detail::ParseDecimal(value));
  CContainerUI::SetAttribute(name, value);
}

}  // namespace UiLib
