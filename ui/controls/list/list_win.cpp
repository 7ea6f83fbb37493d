/*
 * Joins a column header and a scrolling body of rows into one list control. Child calls are routed
 * by the kind of control: a header goes to the list's own layout, a header item to the header, and
 * the rest to the body, so the public indices and counts are those of the rows. Insertion, removal
 * and moves renumber the rows and adjust the selected index with them. Keyboard and wheel input
 * ends in SelectItem or in the body's scrolling. After each layout, LayoutColumns copies the
 * header items' rectangles into info_ as the column positions.
 */
#include "ui/controls/list/list.h"

#include <algorithm>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/list/detail/list_p.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;
using attribute_text::ParseColor;

constexpr int32_t kAxRoleList = 28;

int ScaledY(const char16_t* value) { return ParseScaledValueY(value, nullptr, kUnitDp); }

}  // namespace

CListUI::CListUI() {
  body_ = new CListBodyUI(this);
  header_ = new CListHeaderUI;
  // Qualified: the list's own AddAt would route the body into itself.
  CVerticalLayoutUI::AddAt(header_, 0);
  CVerticalLayoutUI::AddAt(body_, 1);
  SetTabFindChild(false);
}

CListUI::~CListUI() = default;

// The cast matters because the result travels as void*: callers asking for "IList" or "IListOwner"
// must convert it back to IListUI*, and callers asking for "List" to CListUI*.
void* CListUI::GetInterface(const char16_t* name) {
  if (Is(name, u"List")) return this;
  if (Is(name, u"IList") || Is(name, u"IListOwner")) return static_cast<IListUI*>(this);
  return CVerticalLayoutUI::GetInterface(name);
}

void CListUI::GetAxNodeData(AxNodeData* node) {
  // The base fills the node first, so the role set below replaces whatever it chose. The selected
  // child is -1 when there is no selection.
  CVerticalLayoutUI::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRoleList;
  node->AddIntAttribute(kAxIntSelectedChild, cur_sel_);
}

bool CListUI::IsHeader(CControlUI* control) const {
  return control != nullptr && control->GetInterface(u"ListHeader") != nullptr;
}

// Matches by substring of the class name, so a derived class whose name contains this text is also
// routed to the header.
bool CListUI::IsHeaderItem(CControlUI* control) {
  return control != nullptr && CUiString(control->GetClass()).Find(u"ListHeaderItemUI") >= 0;
}

// Yields null both for a null control and for one that is not a list item. Callers depend on this
// to let plain controls sit among the rows.
IListItemUI* CListUI::ItemOf(CControlUI* control) {
  return control != nullptr ? static_cast<IListItemUI*>(control->GetInterface(u"ListItem"))
                            : nullptr;
}

// The cap keeps LayoutColumns within the column limit; header items beyond it get no column
// rectangle. It must run again after header items are added or removed.
void CListUI::CountColumns() {
  info_.column_count = std::min(header_->GetCount(), kListMaxColumns);
}

// Both ends are inclusive and are clamped to the rows present, so callers may pass an empty range
// such as 5 to 4. A control that is not a list item takes up a position but is told no index.
void CListUI::Renumber(int from, int to) {
  for (int i = std::max(from, 0); i <= to && i < body_->GetCount(); ++i) {
    if (IListItemUI* item = ItemOf(body_->GetItemAt(i))) item->SetIndex(i);
  }
}

CControlUI* CListUI::GetItemAt(int index) const { return body_->GetItemAt(index); }

int CListUI::GetCount() const { return body_->GetCount(); }

// The result belongs to one of three index spaces: the list's own children, the header's columns
// or the body's rows.
int CListUI::GetItemIndex(CControlUI* control) const {
  if (IsHeader(control)) return CVerticalLayoutUI::GetItemIndex(control);
  if (IsHeaderItem(control)) return header_->GetItemIndex(control);
  return body_->GetItemIndex(control);
}

bool CListUI::SetItemIndex(CControlUI* control, int index) {
  if (IsHeader(control)) return CVerticalLayoutUI::SetItemIndex(control, index);
  if (IsHeaderItem(control)) return header_->SetItemIndex(control, index);
  const int old = body_->GetItemIndex(control);
  if (old < 0) return false;
  if (old == index) return true;
  // The selected item is held by pointer across the move, and its new index is read back after
  // renumbering. With row 3 selected, moving row 1 to 4 shifts rows 2 to 4 up by one, and the
  // selection becomes 2.
  IListItemUI* selected = ItemOf(body_->GetItemAt(cur_sel_));
  if (!body_->SetItemIndex(control, index)) return false;
  // Rows outside the span between the old and new positions keep their indices, so only that span
  // is renumbered.
  Renumber(std::min(old, index), std::max(old, index));
  if (selected != nullptr) cur_sel_ = selected->GetIndex();
  return true;
}

bool CListUI::Add(CControlUI* control) {
  if (IsHeader(control)) return AddAt(control, 0);
  if (IsHeaderItem(control)) {
    const bool added = header_->Add(control);
    CountColumns();
    return added;
  }
  if (control == nullptr) return false;
  if (IListItemUI* item = ItemOf(control)) {
    // Owner and index are set before the row enters the body. The current count is the index it is
    // about to get, so no other row needs renumbering.
    item->SetOwner(this);
    item->SetIndex(body_->GetCount());
  }
  return body_->Add(control);
}

bool CListUI::AddAt(CControlUI* control, int index) {
  if (IsHeader(control)) {
    auto* header = static_cast<CListHeaderUI*>(control->GetInterface(u"ListHeader"));
    // A new header takes the place of the current one only while that one has no columns, as is
    // the case for the header made in the constructor. The old one leaves the layout before
    // header_ is overwritten.
    if (header != header_ && header_->GetCount() == 0) {
      CVerticalLayoutUI::Remove(header_);
      header_ = header;
    }
    CountColumns();
    // A header given again is moved to the front rather than held twice.
    if (CVerticalLayoutUI::GetItemIndex(control) >= 0) {
      return CVerticalLayoutUI::SetItemIndex(control, 0);
    }
    return CVerticalLayoutUI::AddAt(control, 0);
  }
  if (IsHeaderItem(control)) {
    const bool added = header_->AddAt(control, index);
    CountColumns();
    return added;
  }
  // The body is tried first, so a refused insertion leaves the indices and the selection
  // untouched.
  if (!body_->AddAt(control, index)) return false;
  if (IListItemUI* item = ItemOf(control)) {
    item->SetOwner(this);
    item->SetIndex(index);
  }
  // Rows behind the new one moved down by one. Inserting at 2 into five rows renumbers 3 to 5.
  Renumber(index + 1, body_->GetCount() - 1);
  // The selection follows its row: inserting at 2 with row 2 selected makes it 3. With no
  // selection, -1 stays below a valid index and is not changed.
  if (cur_sel_ >= index) ++cur_sel_;
  return true;
}

bool CListUI::Remove(CControlUI* control) {
  if (IsHeader(control)) return CVerticalLayoutUI::Remove(control);
  if (IsHeaderItem(control)) {
    const bool removed = header_->Remove(control);
    CountColumns();
    return removed;
  }
  const int index = body_->GetItemIndex(control);
  if (index < 0) return false;
  // Sent before the removal, while the index and the pointer still refer to a row in the list.
  if (manager_ != nullptr) {
    manager_->SendNotify(this, u"itemremoving", index, reinterpret_cast<LPARAM>(control));
  }
  if (!body_->RemoveAt(index)) return false;
  Renumber(index, body_->GetCount() - 1);
  if (index == cur_sel_) {
    // Cleared before choosing a successor. The next row has moved into this index, and SelectItem
    // would otherwise take it as already selected and return without selecting it.
    cur_sel_ = -1;
    SelectItem(body_->FindSelectable(index, false), false);
  } else if (index < cur_sel_) {
    // Removing row 2 while row 5 is selected leaves the same row selected at index 4. The expanded
    // index below follows the same rule.
    --cur_sel_;
  }
  if (index == expanded_) {
    expanded_ = -1;
  } else if (index < expanded_) {
    --expanded_;
  }
  return true;
}

bool CListUI::RemoveAt(int index) {
  CControlUI* control = body_->GetItemAt(index);
  return control != nullptr && Remove(control);
}

// Both indices are dropped before the rows go, so neither refers to a missing row while the body
// empties. The header and its columns stay, and no "itemremoving" or "itemselect" is sent from
// here.
void CListUI::RemoveAll() {
  cur_sel_ = -1;
  expanded_ = -1;
  body_->RemoveAll();
}

// Returns true only if the row ends up selected, or if the index equals the current one. A
// negative index clears the selection and returns false. The old row is deselected before the new
// one is checked, so a hidden, disabled or unsuitable target leaves no selection at all.
bool CListUI::SelectItem(int index, bool take_focus) {
  if (index == cur_sel_) return true;
  const int previous = cur_sel_;
  if (cur_sel_ >= 0) {
    if (IListItemUI* item = ItemOf(body_->GetItemAt(cur_sel_))) item->Select(false);
    cur_sel_ = -1;
  }
  if (index < 0) return false;
  CControlUI* control = body_->GetItemAt(index);
  IListItemUI* item = ItemOf(control);
  if (item == nullptr || !control->IsVisible() || !control->IsEnabled()) return false;
  // Set before the item is told, so the list already reports the new index while Select runs; a
  // refusal takes it back to -1.
  cur_sel_ = index;
  if (!item->Select(true)) {
    cur_sel_ = -1;
    return false;
  }
  // Comes after cur_sel_ is set because EnsureVisible does nothing without a selection.
  EnsureVisible(index);
  if (take_focus) control->SetFocus();
  if (manager_ != nullptr) manager_->SendNotify(this, u"itemselect", index, previous);
  return true;
}

bool CListUI::ExpandItem(int index, bool expand) {
  // In single mode the open row is collapsed first, whatever index was passed. Expanding a row
  // that is already open therefore closes and reopens it.
  if (expanded_ >= 0 && !info_.multi_expanding) {
    if (IListItemUI* item = ItemOf(body_->GetItemAt(expanded_))) item->Expand(false);
    expanded_ = -1;
  }
  if (expand) {
    CControlUI* control = body_->GetItemAt(index);
    IListItemUI* item = ItemOf(control);
    if (item == nullptr || !control->IsVisible()) return false;
    // As with selection, the index is in place while the item expands and is reset if it refuses.
    expanded_ = index;
    if (!item->Expand(true)) {
      expanded_ = -1;
      return false;
    }
  }
  NeedUpdate();
  return true;
}

void CListUI::SelectForward() {
  // Nothing selectable below keeps the selection where it is instead of clearing it.
  const int next = body_->FindSelectable(cur_sel_ + 1, true);
  if (next >= 0) SelectItem(next, true);
}

// Moves focus from the list to the selected row and returns true when it did. The up and down keys
// then stop there, so the first press enters the selected row and does not move past it.
bool CListUI::FocusSelectedItem() {
  if (manager_ == nullptr || !manager_->IsKeyboardFocusMode() || manager_->GetFocus() != this) {
    return false;
  }
  CControlUI* control = body_->GetItemAt(cur_sel_);
  if (control == nullptr) return false;
  control->SetFocus();
  return true;
}

void CListUI::EnsureVisible(int index) {
  if (cur_sel_ < 0) return;
  CControlUI* control = body_->GetItemAt(index);
  if (control == nullptr) return;
  // The visible band is the body's rectangle less its vertical insets and a visible horizontal
  // scroll bar, which would otherwise cover the last row.
  RECT band = body_->GetPos();
  const RECT inset = body_->GetInset();
  band.top += inset.top;
  band.bottom -= inset.bottom;
  if (CScrollBarBase* bar = body_->GetHorizontalScrollBar(); bar != nullptr && bar->IsVisible()) {
    band.bottom -= bar->GetFixedHeight();
  }
  const RECT& r = control->GetPos();
  int dy = 0;
  // With a band of 100..300, a row at 320..350 gives dy 50 and a row at 80..110 gives -20. A row
  // fully inside gives 0 and the scroll position is left alone.
  if (r.top < band.top) dy = r.top - band.top;
  // An element taller than the band ends bottom-aligned: this rule comes last.
  if (r.bottom > band.bottom) dy = r.bottom - band.bottom;
  if (dy == 0) return;
  const SIZE pos = body_->GetScrollPos();
  body_->SetScrollPos({pos.cx, pos.cy + dy});
}

void CListUI::DoEvent(UiEvent& event) {
  if (!mouse_enabled_ && event.Type >= kEventMouseMove && event.Type <= kEventTouchUpMore) {
    if (parent_ != nullptr) {
      parent_->DoEvent(event);
    } else {
      DoEventBase(event);
    }
    return;
  }
  switch (event.Type) {
    case kEventSetFocus:
    case kEventKillFocus:
      focused_ = event.Type == kEventSetFocus;
      // Focus changes the look of the list only in keyboard focus mode, so other focus changes
      // cause no repaint.
      if (IsKeyboardFocusMode()) Invalidate();
      return;
    case kEventKeyDown:
      switch (event.chKey) {
        case VK_RETURN:
          // Return acts on the selected row and is consumed even when there is none.
          if (CControlUI* control = body_->GetItemAt(cur_sel_)) control->Activate();
          return;
        case VK_PRIOR:
          PageUp();
          return;
        case VK_NEXT:
          PageDown();
          return;
        case VK_HOME:
          SelectItem(body_->FindSelectable(0, false), true);
          return;
        case VK_END:
          // Backward from the end: trailing rows that cannot be selected leave the last one
          // that can, rather than no selection.
          SelectItem(body_->FindSelectable(GetCount() - 1, false), true);
          return;
        case VK_UP:
          if (!FocusSelectedItem()) SelectItem(body_->FindSelectable(cur_sel_ - 1, false), true);
          return;
        case VK_DOWN:
          if (!FocusSelectedItem()) SelectForward();
          return;
        default:
          break;
      }
      break;
    case kEventScrollWheel:
      // Leaving the switch hands the wheel to the base handler instead of scrolling or selecting
      // here.
      if (ignore_wheel_) break;
      // The low word gives the direction: 0 is up and 1 is down. With scroll_select_ on, a wheel
      // step moves the selection, and the view follows through EnsureVisible.
      switch (LOWORD(event.wParam)) {
        case 0:
          if (scroll_select_) {
            SelectItem(body_->FindSelectable(cur_sel_ - 1, false), true);
          } else {
            LineUp();
          }
          return;
        case 1:
          if (scroll_select_) {
            SelectForward();
          } else {
            LineDown();
          }
          return;
        default:
          break;
      }
      break;
    default:
      break;
  }
  DoEventBase(event);
}

void CListUI::SetPos(RECT rect) {
  // The base must place the header and body first, because LayoutColumns reads the positions this
  // gives to the header items.
  CVerticalLayoutUI::SetPos(rect);
  LayoutColumns(false, 0);
}

// Records where each column lies after a layout or a horizontal scroll. dx is used only for a
// scroll with a shown header, whose items are already shifted and need just the difference: dx 10
// moves them by -10. A fresh layout with the body scrolled to 30 moves them by -30.
void CListUI::LayoutColumns(bool scrolled, int dx) {
  CountColumns();
  const bool hidden = !header_->IsVisible();
  // The items are made visible for the time of the layout because the loop below skips invisible
  // ones. The zero-height rectangle is enough, as it still spans the full width.
  if (hidden) {
    // The columns still take their widths from the items of a hidden header.
    for (int i = 0; i < header_->GetCount(); ++i) header_->GetItemAt(i)->SetInternVisible(true);
    header_->SetPos({item_.left, 0, item_.right, 0});
  }
  // A shown header laid out before stands where the last scroll left it; a fresh layout or a
  // hidden header's starts from the unscrolled place.
  const int shift = scrolled && !hidden ? -dx : -body_->GetScrollPos().cx;
  for (int i = 0; i < info_.column_count; ++i) {
    CControlUI* item = header_->GetItemAt(i);
    // A skipped item still uses up its number, so column i stays the header's item i.
    if (!item->IsVisible() || item->IsFloat()) continue;
    RECT r = item->GetPos();
    if (shift != 0) {
      OffsetRect(&r, shift, 0);
      item->SetPos(r);
    }
    info_.columns[i] = item->GetPos();
  }
  // Undone only after the rectangles have been copied, so the hidden items leave usable columns
  // behind.
  if (hidden) {
    for (int i = 0; i < header_->GetCount(); ++i) header_->GetItemAt(i)->SetInternVisible(false);
  }
}

// Only the wrap-content mode is passed on to the body, and only when the two disagree. A number
// such as 300 stays with the list, and on leaving wrap-content the body goes back to 0.
// SetFixedHeight works the same way.
void CListUI::SetFixedWidth(int width) {
  CVerticalLayoutUI::SetFixedWidth(width);
  if ((GetWidthMode() == kSizeWrapContent) != (body_->GetWidthMode() == kSizeWrapContent)) {
    body_->SetFixedWidth(GetWidthMode() == kSizeWrapContent ? kSizeWrapContent : 0);
  }
}

void CListUI::SetFixedHeight(int height) {
  CVerticalLayoutUI::SetFixedHeight(height);
  if ((GetHeightMode() == kSizeWrapContent) != (body_->GetHeightMode() == kSizeWrapContent)) {
    body_->SetFixedHeight(GetHeightMode() == kSizeWrapContent ? kSizeWrapContent : 0);
  }
}

void CListUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"header")) {
    // Any value other than "hidden" shows the header.
    header_->SetVisible(!Is(value, u"hidden"));
  } else if (Is(name, u"headerbkimage")) {
    // Look and text settings for rows are kept once in info_, not on each row. Most setters only
    // repaint, while text padding and HTML mode ask for a new layout.
    header_->SetBkImage(value);
  } else if (Is(name, u"scrollselect")) {
    scroll_select_ = IsTrue(value);
  } else if (Is(name, u"multiexpanding")) {
    info_.multi_expanding = IsTrue(value);
  } else if (Is(name, u"itemfont")) {
    info_.font.Parse(value);
  } else if (Is(name, u"itemalign")) {
    info_.text_style = list_detail::ApplyAlign(info_.text_style, value);
  } else if (Is(name, u"itemendellipsis")) {
    if (IsTrue(value)) {
      info_.text_style |= DT_END_ELLIPSIS;
    } else {
      info_.text_style &= ~static_cast<uint32_t>(DT_END_ELLIPSIS);
    }
  } else if (Is(name, u"itemtextpadding")) {
    info_.text_padding = ParseRectAttribute(value);
    NeedUpdate();
  } else if (Is(name, u"itemtextcolor")) {
    info_.text_color = ParseColor(value);
    Invalidate();
  } else if (Is(name, u"itembkcolor")) {
    info_.bk_color = ParseColor(value);
    Invalidate();
  } else if (Is(name, u"itembkimage")) {
    info_.bk_image = value;
    Invalidate();
  } else if (Is(name, u"itemaltbk")) {
    info_.alternate_bk = IsTrue(value) ? 1 : 0;
    Invalidate();
  } else if (Is(name, u"itemselectedtextcolor")) {
    // The selected colours are resolved to plain values here, while the other row colours are
    // stored as parsed.
    info_.selected_text_color = ParseColor(value).Resolve();
    Invalidate();
  } else if (Is(name, u"itemselectedbkcolor")) {
    info_.selected_bk_color = ParseColor(value).Resolve();
    Invalidate();
  } else if (Is(name, u"itemselectedimage")) {
    info_.selected_image = value;
    Invalidate();
  } else if (Is(name, u"itemhottextcolor")) {
    info_.hot_text_color = ParseColor(value);
    Invalidate();
  } else if (Is(name, u"itemhotbkcolor")) {
    info_.hot_bk_color = ParseColor(value);
    Invalidate();
  } else if (Is(name, u"itemhotimage")) {
    info_.hot_image = value;
    Invalidate();
  } else if (Is(name, u"itemdisabledtextcolor")) {
    info_.disabled_text_color = ParseColor(value);
    Invalidate();
  } else if (Is(name, u"itemdisabledbkcolor")) {
    info_.disabled_bk_color = ParseColor(value);
    Invalidate();
  } else if (Is(name, u"itemdisabledimage")) {
    info_.disabled_image = value;
    Invalidate();
  } else if (Is(name, u"itemlinecolor")) {
    info_.line_color = ParseColor(value);
    Invalidate();
  } else if (Is(name, u"itemlineheight")) {
    info_.line_height = ScaledY(value);
    Invalidate();
  } else if (Is(name, u"itemheight")) {
    info_.item_height = ScaledY(value);
    Invalidate();
  } else if (Is(name, u"itemminheight")) {
    info_.item_min_height = ScaledY(value);
  } else if (Is(name, u"itemaxheight")) {
    info_.item_max_height = ScaledY(value);
  } else if (Is(name, u"listbottomemptyheight")) {
    body_->SetBottomEmptyHeight(ScaledY(value));
  } else if (Is(name, u"showitemline")) {
    if (info_.inset_line != IsTrue(value)) {
      info_.inset_line = IsTrue(value);
      Invalidate();
    }
  } else if (Is(name, u"itemshowhtml")) {
    if (info_.show_html != IsTrue(value)) {
      info_.show_html = IsTrue(value);
      NeedUpdate();
    }
  } else if (Is(name, u"keyboardhighlightcolor")) {
    info_.keyboard_highlight_color = ParseColor(value);
    Invalidate();
  } else if (Is(name, u"showkeyboardhighlight")) {
    info_.show_keyboard_highlight = IsTrue(value);
    Invalidate();
  } else if (Is(name, u"ignorescrollwheel")) {
    ignore_wheel_ = IsTrue(value);
  } else if (Is(name, u"vscrollbar") || Is(name, u"hscrollbar") || Is(name, u"vscrollbarstyle") ||
             Is(name, u"hscrollbarstyle") || Is(name, u"scroll_auto_hidden")) {
    // The bars are the body's: the container reads the other bar from its own members, which
    // in the list are always empty, so "hscrollbar" would take the body's vertical bar away.
    body_->SetAttribute(name, value);
  } else {
    CVerticalLayoutUI::SetAttribute(name, value);
  }
}

// Padding and scrolling are the body's alone: the padding lies between rows, not between header
// and body, and the header is never scrolled by these calls. Its items are moved separately in
// LayoutColumns.
int CListUI::GetChildPadding() const { return body_->GetChildPadding(); }
void CListUI::SetChildPadding(int padding) { body_->SetChildPadding(padding); }
SIZE CListUI::GetScrollPos() const { return body_->GetScrollPos(); }
SIZE CListUI::GetScrollRange() const { return body_->GetScrollRange(); }
void CListUI::SetScrollPos(SIZE pos) { body_->SetScrollPos(pos); }
void CListUI::LineUp() { body_->LineUp(); }
void CListUI::LineDown() { body_->LineDown(); }
void CListUI::PageUp() { body_->PageUp(); }
void CListUI::PageDown() { body_->PageDown(); }
void CListUI::HomeUp() { body_->HomeUp(); }
void CListUI::EndDown() { body_->EndDown(); }
void CListUI::LineLeft() { body_->LineLeft(); }
void CListUI::LineRight() { body_->LineRight(); }
void CListUI::PageLeft() { body_->PageLeft(); }
void CListUI::PageRight() { body_->PageRight(); }
void CListUI::HomeLeft() { body_->HomeLeft(); }
void CListUI::EndRight() { body_->EndRight(); }
void CListUI::EnableScrollBar(bool vertical, bool horizontal) {
  body_->EnableScrollBar(vertical, horizontal);
}
// These return the body's bars, since the list's own bar members stay empty.
CScrollBarBase* CListUI::GetVerticalScrollBar() const { return body_->GetVerticalScrollBar(); }
CScrollBarBase* CListUI::GetHorizontalScrollBar() const { return body_->GetHorizontalScrollBar(); }
bool CListUI::HasVerticalScrollBar() const { return body_->HasVerticalScrollBar(); }
void CListUI::ScrollBy(int dx, int dy) { body_->ScrollBy(dx, dy); }

}  // namespace UiLib
