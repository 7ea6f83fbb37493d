/*
 * Keeps one selected item in a row or column of tabs and moves that selection by key, wheel and
 * call. Keys and the wheel ask FindSelectable for a target and hand it to SelectItem, which
 * deselects the old item, selects the new one and notifies the manager. cur_sel_ is the shared
 * state, with -1 for no selection; methods that insert, move or remove items renumber them and
 * correct it, so that it follows the selected item. SetPos hands the geometry to the layout for
 * the current orientation, and SetAttribute stores the item styles in info_.
 */
#include <algorithm>
#include <string_view>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/label/label.h"
#include "ui/controls/tab_list/tab_list.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;
using attribute_text::ParseColor;

constexpr int kAxRolePageTabList = 58;

// A range test: it holds only while the mouse and touch event constants stay contiguous between
// these two.
bool IsMouseEvent(int type) { return type >= kEventMouseMove && type <= kEventTouchUpMore; }

// Gives null for a null control and for one that does not answer to "ListItem". The cast from
// void* requires that a control answering to that name returns exactly an ITabListItemUI pointer.
ITabListItemUI* ItemOf(CControlUI* control) {
  return control != nullptr ? static_cast<ITabListItemUI*>(control->GetInterface(u"ListItem"))
                            : nullptr;
}

}  // namespace

void* CTabListUI::GetInterface(const char16_t* name) {
  if (Is(name, u"TabList")) return this;
  // The cast must come before the conversion to void*, since the owner base can lie at another
  // address than the list itself.
  if (Is(name, u"IListOwner")) return static_cast<ITabListOwnerUI*>(this);
  return CContainerUI::GetInterface(name);
}

// The list is a tab stop of its own only while no item is selected; otherwise the selected item
// takes that part.
uint32_t CTabListUI::GetControlFlags() const {
  return CContainerUI::GetControlFlags() | (cur_sel_ < 0 ? 1u : 0u);
}

void CTabListUI::GetAxNodeData(AxNodeData* node) {
  CContainerUI::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRolePageTabList;
  node->AddIntAttribute(kAxIntSelectedChild, cur_sel_);
}

void CTabListUI::SetPos(RECT rect) {
  if (vertical_) {
    LayoutVertical(rect);
  } else {
    LayoutHorizontal(rect);
  }
}

// Item 0 replaces any earlier selection, without taking the focus. If it is hidden or disabled,
// the list starts with nothing selected.
void CTabListUI::DoInit() {
  CContainerUI::DoInit();
  if (GetCount() > 0) SelectItem(0, false);
}

// Without a fixed height the list is as high as the default font plus 12, so a font height of 16
// gives 28; without a manager it is 12.
SIZE CTabListUI::EstimateSize(SIZE available) {
  if (fixed_height_ != 0) return CContainerUI::EstimateSize(available);
  const int font_height = manager_ != nullptr ? manager_->GetDefaultFontHeight() : 0;
  return {fixed_width_, font_height + 12};
}

// Returns true when an item ends up selected. The old item is deselected before the new one is
// checked, so a refused or negative index leaves cur_sel_ at -1, and no notification is sent for
// that.
bool CTabListUI::SelectItem(int index, bool take_focus) {
  if (index == cur_sel_) return true;
  const int previous = cur_sel_;
  if (cur_sel_ >= 0) {
    CControlUI* old = GetItemAt(cur_sel_);
    if (old == nullptr) return false;
    if (ITabListItemUI* item = ItemOf(old)) item->Select(false);
    cur_sel_ = -1;
  }
  if (index < 0 || GetCount() == 0) return false;
  // With three items, index 7 becomes 2. If 2 was already selected, it is deselected and selected
  // again, and the notification carries 2 as both new and previous index.
  if (index >= GetCount()) index = GetCount() - 1;
  CControlUI* control = GetItemAt(index);
  ITabListItemUI* item = ItemOf(control);
  if (control == nullptr || !control->IsVisible() || !control->IsEnabled() || item == nullptr) {
    return false;
  }
  cur_sel_ = index;
  item->Select(true);
  if (take_focus) control->SetFocus();
  // Sent after the state is complete, so a handler that asks for the selection sees the new one;
  // previous is -1 if there was none.
  if (manager_ != nullptr) manager_->SendNotify(this, u"itemselect", cur_sel_, previous);
  Invalidate();
  return true;
}

// Both ends are inclusive. A range with from above to does nothing, which is the case after
// removing the last item.
void CTabListUI::Renumber(int from, int to) {
  for (int i = from; i <= to && i < GetCount(); ++i) {
    if (ITabListItemUI* item = ItemOf(GetItemAt(i))) item->SetIndex(i);
  }
}

bool CTabListUI::Add(CControlUI* control) {
  if (ITabListItemUI* item = ItemOf(control)) {
    item->SetOwner(this);
    // The count before insertion is the index the item is about to get. Appending never shifts the
    // selection.
    item->SetIndex(GetCount());
  }
  // The container's Add goes through the virtual AddAt, which would do the upkeep again.
  return CContainerUI::AddAt(control, GetCount());
}

bool CTabListUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  if (ITabListItemUI* item = ItemOf(control)) {
    item->SetOwner(this);
    item->SetIndex(index);
  }
  Renumber(index + 1, GetCount() - 1);
  // An insertion at or before the selected item pushes it up by one: selection 2 and an insert at
  // 1 give 3.
  if (cur_sel_ >= index) ++cur_sel_;
  return true;
}

bool CTabListUI::SetItemIndex(CControlUI* control, int index) {
  const int old = GetItemIndex(control);
  if (old < 0) return false;
  if (old == index) return true;
  // The selected item is remembered by pointer, as its index may change in the move. Renumber has
  // to run before the index is read back: with 3 selected, moving item 1 to 4 renumbers 1 to 4 and
  // the selection becomes 2.
  ITabListItemUI* selected = cur_sel_ >= 0 ? ItemOf(GetItemAt(cur_sel_)) : nullptr;
  if (!CContainerUI::SetItemIndex(control, index)) return false;
  Renumber(std::min(old, index), std::max(old, index));
  if (selected != nullptr) cur_sel_ = selected->GetIndex();
  return true;
}

bool CTabListUI::Remove(CControlUI* control) {
  // The index must be read while the control is still in the container.
  const int index = GetItemIndex(control);
  if (index < 0 || !CContainerUI::Remove(control)) return false;
  Renumber(index, GetCount() - 1);
  if (index == cur_sel_) {
    // Cleared first, because the next item may now stand at this index: SelectItem would otherwise
    // take it for the current one and return early.
    cur_sel_ = -1;
    SelectItem(FindSelectable(index, false), false);
  } else if (index < cur_sel_) {
    // Same item, new index, so no notification is sent.
    --cur_sel_;
  }
  return true;
}

// The container's RemoveAt calls the virtual Remove, which does the upkeep.
bool CTabListUI::RemoveAt(int index) { return CContainerUI::RemoveAt(index); }

void CTabListUI::RemoveAll() {
  cur_sel_ = -1;
  CContainerUI::RemoveAll();
}

void CTabListUI::DoEvent(UiEvent& event) {
  // With the mouse disabled, mouse events go to the parent, or to the container's own handling if
  // there is none; keys and focus events still work.
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    if (parent_ != nullptr) {
      parent_->DoEvent(event);
    } else {
      CContainerUI::DoEvent(event);
    }
    return;
  }
  switch (event.Type) {
    case kEventSetFocus:
    case kEventKillFocus:
      Invalidate();
      CControlUI::DoEvent(event);
      return;
    case kEventMouseMove:
    case kEventContextMenu:
      return;
    case kEventKeyDown: {
      const int count = GetCount();
      auto previous = [&] { SelectItem(FindSelectable(cur_sel_ - 1, false), true); };
      auto next = [&] { SelectItem(FindSelectable(cur_sel_ + 1, true), true); };
      switch (event.chKey) {
        case VK_PRIOR:
          previous();
          return;
        case VK_NEXT:
          next();
          return;
        // An arrow of the other orientation is swallowed.
        case VK_LEFT:
          if (!vertical_) previous();
          return;
        case VK_UP:
          if (vertical_) previous();
          return;
        case VK_RIGHT:
          if (!vertical_) next();
          return;
        case VK_DOWN:
          if (vertical_) next();
          return;
        case VK_HOME:
          SelectItem(FindSelectable(0, false), true);
          return;
        case VK_END:
          SelectItem(FindSelectable(count - 1, true), true);
          return;
        case VK_F4:
          Activate();
          return;
        default:
          CControlUI::DoEvent(event);
          return;
      }
    }
    case kEventScrollWheel:
      // The wheel moves the selection and never scrolls the list.
      if (LOWORD(event.wParam) == SB_LINEDOWN) {
        SelectItem(FindSelectable(cur_sel_ + 1, true), false);
      } else {
        SelectItem(FindSelectable(cur_sel_ - 1, false), false);
      }
      return;
    default:
      CControlUI::DoEvent(event);
      return;
  }
}

// Item styles are only stored here, and just the text padding and text colour ask for a repaint
// themselves. Unknown names go to the container.
void CTabListUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"itemfont")) {
    info_.font.Parse(value);
  } else if (Is(name, u"itemalign")) {
    info_.text_style = ApplyAlignWords(info_.text_style, value);
  } else if (Is(name, u"itemtextpadding")) {
    info_.text_padding = ParseRectAttribute(value);
    Invalidate();
  } else if (Is(name, u"itemtextcolor")) {
    info_.text_color = ParseColor(value);
    Invalidate();
  } else if (Is(name, u"itembkcolor")) {
    info_.bk_color = ParseColor(value);
  } else if (Is(name, u"itembkimage")) {
    info_.bk_image = value;
  } else if (Is(name, u"itemselectedtextcolor")) {
    info_.selected_text_color = ParseColor(value);
  } else if (Is(name, u"itemselectedbkcolor")) {
    info_.selected_bk_color = ParseColor(value);
  } else if (Is(name, u"itemselectedimage")) {
    info_.selected_image = value;
  } else if (Is(name, u"itemhottextcolor")) {
    info_.hot_text_color = ParseColor(value);
  } else if (Is(name, u"itemhotbkcolor")) {
    info_.hot_bk_color = ParseColor(value);
  } else if (Is(name, u"itemhotimage")) {
    info_.hot_image = value;
  } else if (Is(name, u"itemlinecolor")) {
    info_.line_color = ParseColor(value).GetColor();
  } else if (Is(name, u"vertical")) {
    const bool vertical = IsTrue(value);
    // A new layout is requested only when the orientation really changes.
    if (vertical != vertical_) {
      vertical_ = vertical;
      NeedUpdate();
    }
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

}  // namespace UiLib
