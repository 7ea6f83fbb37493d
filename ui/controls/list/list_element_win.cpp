/*
 * Implements what list rows share, and the plain, label and text rows built on it. An event is
 * tried by the most derived class first and handed down class by class until PassOn gives it to
 * the owner. The label paints the background and then calls the virtual DrawItemText, which the
 * text row replaces to draw one cell per column. That drawing also records the link rectangles
 * that the text row's event handling tests, so links respond only after a paint.
 */
#include "ui/controls/list/list_element.h"

#include <algorithm>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/list/detail/list_paint_p.h"
#include "ui/qvRender/gdi/gdi_renderer.h"

namespace UiLib {

namespace {

using attribute_text::Is;

constexpr int32_t kAxRoleListItem = 32;
constexpr int kCursorHand = 32649;

// This is a range test, so it depends on the numeric order of the event constants.
bool IsMouse(int type) { return type >= kEventMouseMove && type <= kEventTouchUpMore; }

// Right and bottom edges are outside, so an empty rectangle contains no point.
bool Inside(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

RECT Padded(const RECT& r, const RECT& pad) {
  return {r.left + pad.left, r.top + pad.top, r.right - pad.right, r.bottom - pad.bottom};
}

}  // namespace

template <class Base>
void CListItemBaseUI<Base>::SetOwner(CControlUI* owner) {
  // The owner is asked for the interface by name because the result is a void pointer, valid only
  // for exactly that type. An owner that answers null leaves the row without one.
  owner_ =
      owner != nullptr ? static_cast<IListOwnerUI*>(owner->GetInterface(u"IListOwner")) : nullptr;
}

template <class Base>
bool CListItemBaseUI<Base>::Activate() {
  if (!Base::Activate()) return false;
  if (this->manager_ != nullptr) this->manager_->SendNotify(this, u"itemactivate");
  return true;
}

template <class Base>
void CListItemBaseUI<Base>::GetAxNodeData(AxNodeData* node) {
  Base::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRoleListItem;
  if (selected_) node->AddState(kAxStateSelected);
}

template <class Base>
CControlUI* CListItemBaseUI<Base>::GetAccessibilityParent() const {
  return this->parent_ != nullptr ? this->parent_->GetParent() : nullptr;
}

template <class Base>
void CListItemBaseUI<Base>::SetVisible(bool visible) {
  if (!visible && selected_) {
    // Cleared before the owner is told, so if SelectItem calls Select(false) on this row, it finds
    // nothing to change and returns at once.
    selected_ = false;
    if (owner_ != nullptr) owner_->SelectItem(-1, false);
  }
  Base::SetVisible(visible);
}

template <class Base>
void CListItemBaseUI<Base>::SetEnabled(bool enabled) {
  // Disabled, the row could no longer let go of the selection when the list moves it on.
  if (!enabled && selected_) {
    selected_ = false;
    if (owner_ != nullptr) owner_->SelectItem(-1, false);
  }
  Base::SetEnabled(enabled);
  // Hot, pressed and captured are dropped so that they do not reappear when the row is enabled
  // again.
  if (!enabled) state_ = 0;
}

template <class Base>
void CListItemBaseUI<Base>::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  // Whatever the value says: the attribute's presence selects.
  if (Is(name, u"selected")) {
    Select(true);
  } else {
    Base::SetAttribute(name, value);
  }
}

template <class Base>
void CListItemBaseUI<Base>::InvalidateInList() {
  list_detail::InvalidateInList(this);
}

template <class Base>
bool CListItemBaseUI<Base>::PassOnMouseWhileMouseDisabled(UiEvent& event) {
  if (this->IsMouseEnabled() || !IsMouse(event.Type)) return false;
  PassOn(event);
  return true;
}

template <class Base>
void CListItemBaseUI<Base>::PassOn(UiEvent& event) {
  if (owner_ != nullptr) {
    owner_->DoEvent(event);
  } else {
    // The qualified call bypasses the virtual DoEvent, which would lead back here without end.
    Base::DoEvent(event);
  }
}

// The header declares these two instantiations extern, so their members are generated here. A
// further base class needs a line in both places.
template class CListItemBaseUI<CControlUI>;
template class CListItemBaseUI<CContainerUI>;

void* CListElementUI::GetInterface(const char16_t* name) {
  if (Is(name, u"ListItem")) return static_cast<IListItemUI*>(this);
  if (Is(name, u"ListElement")) return this;
  return CControlUI::GetInterface(name);
}

bool CListElementUI::Select(bool select) {
  if (!IsEnabled()) return false;
  if (select == selected_) return true;
  // Set before the owner is told, so a Select(true) coming back from SelectItem returns at once
  // instead of looping. The container row does it the other way round, since there the owner may
  // refuse.
  selected_ = select;
  if (select && owner_ != nullptr) owner_->SelectItem(index_, false);
  InvalidateInList();
  return true;
}

void CListElementUI::DoEvent(UiEvent& event) {
  if (PassOnMouseWhileMouseDisabled(event)) return;
  // A disabled row skips both blocks, and its events go to the owner.
  if (event.Type == kEventDblClick && IsEnabled()) {
    OnDoubleClick();
    InvalidateInList();
    return;
  }
  if (event.Type == kEventKeyDown && IsEnabled()) {
    if (event.chKey == VK_RETURN) {
      OnReturn();
      InvalidateInList();
      return;
    }
    if (event.chKey == VK_SPACE) {
      Activate();
      InvalidateInList();
      return;
    }
  }
  PassOn(event);
}

void* CListLabelElementUI::GetInterface(const char16_t* name) {
  if (Is(name, u"ListLabelElement")) return this;
  return CListElementUI::GetInterface(name);
}

void CListLabelElementUI::DoEvent(UiEvent& event) {
  if (PassOnMouseWhileMouseDisabled(event)) return;
  switch (event.Type) {
    // A label row selects on the press of either button, where the container row waits for the
    // release. A disabled row swallows the press without effect.
    case kEventButtonDown:
    case kEventRButtonDown:
      if (IsEnabled()) {
        if (manager_ != nullptr) manager_->SendNotify(this, u"itemclick");
        Select(true);
        InvalidateInList();
      }
      return;
    // Moves and releases stop here and do not reach the owner; CListTextElementUI looks at them
    // for its links before calling this method.
    case kEventMouseMove:
    case kEventButtonUp:
      return;
    case kEventMouseEnter:
      if (IsEnabled()) {
        state_ |= kListItemHot;
        InvalidateInList();
      }
      return;
    case kEventMouseLeave:
      if ((state_ & kListItemHot) != 0) {
        state_ &= ~kListItemHot;
        InvalidateInList();
      }
      return;
    default:
      break;
  }
  CListElementUI::DoEvent(event);
}

SIZE CListLabelElementUI::EstimateSize(SIZE) {
  if (owner_ == nullptr) return {0, 0};
  const ListInfo& info = *owner_->GetListInfo();
  SIZE size = GetFixedSize();
  if (manager_ == nullptr) return size;
  const RECT& pad = info.text_padding;
  // With a font height of 16 and paddings of 2 above and below, the row is 16 + 4 + 8 = 28 high.
  if (size.cy == 0) size.cy = list_detail::ItemFontHeight(this, info) + pad.top + pad.bottom + 8;
  if (size.cx == 0) {
    // The rectangle is far wider than usual text, and DT_CALCRECT fits it to the text instead of
    // drawing. Centre and right alignment are masked out so that the measure starts at the left
    // edge. The colour 0 passed below has no effect, as nothing is drawn.
    RECT r{0, 0, 9999, size.cy};
    const UINT style = (info.text_style & ~static_cast<uint32_t>(DT_CENTER | DT_RIGHT)) |
                       DT_CALCRECT | DT_SINGLELINE;
    HDC dc = manager_->GetPaintDC();
    if (info.show_html) {
      int none = 0;
      CGdiRenderer::DrawHtmlText(dc, manager_->GetGdiHost(), r, GetText().GetData(), 0, nullptr,
                                 nullptr, none, style);
    } else {
      CGdiRenderer::DrawText(dc, manager_->GetGdiHost(), r, GetText().GetData(), 0, info.font,
                             style);
    }
    size.cx = r.right - r.left + pad.left + pad.right;
  }
  return size;
}

uint32_t CListLabelElementUI::StateTextColor(const ListInfo& info) const {
  return list_detail::StateTextColor(
      info, {index_, (state_ & kListItemHot) != 0, false, selected_, IsEnabled()});
}

void CListLabelElementUI::DoPaint(HDC dc, const RECT& paint) {
  RECT meet;
  if (!IntersectRect(&meet, &item_, &paint)) return;
  // The delegates fire even for a row without an owner, which then paints nothing more.
  FirePaintDelegates();
  if (owner_ == nullptr) return;
  ListInfo& info = *owner_->GetListInfo();
  list_detail::DrawItemBk(this, dc, info,
                          {index_, (state_ & kListItemHot) != 0, false, selected_, IsEnabled()}, 0);
  DrawItemText(dc, item_);
  // Being selected in keyboard mode is enough for the frame here; unlike in the container row, the
  // focus is not checked.
  if (info.show_keyboard_highlight && selected_ && IsKeyboardFocusMode()) {
    if (ControlGdiHelpers* gdi = GetControlGdiHelpers()) {
      gdi->DrawRect(dc, item_, 2, info.keyboard_highlight_color.Resolve());
    }
  }
}

void CListLabelElementUI::DrawItemText(HDC dc, const RECT& rect) {
  if (GetText().IsEmpty() || owner_ == nullptr || manager_ == nullptr) return;
  const ListInfo& info = *owner_->GetListInfo();
  RECT r = Padded(rect, info.text_padding);
  // One line: what does not fit ends in an ellipsis rather than a glyph cut in half.
  const UINT style = info.text_style | DT_SINGLELINE | DT_END_ELLIPSIS;
  const uint32_t color = StateTextColor(info);
  if (info.show_html) {
    int none = 0;
    CGdiRenderer::DrawHtmlText(dc, manager_->GetGdiHost(), r, GetText().GetData(), color, nullptr,
                               nullptr, none, style);
  } else {
    CGdiRenderer::DrawText(dc, manager_->GetGdiHost(), r, GetText().GetData(), color, info.font,
                           style);
  }
}

void* CListTextElementUI::GetInterface(const char16_t* name) {
  if (Is(name, u"ListTextElement")) return this;
  return CListLabelElementUI::GetInterface(name);
}

uint32_t CListTextElementUI::GetControlFlags() const {
  // Links add one more bit to the base value 4. The result can change with each paint, since
  // painting sets link_count_.
  return IsEnabled() && link_count_ > 0 ? 6 : 4;
}

void CListTextElementUI::SetOwner(CControlUI* owner) {
  CListLabelElementUI::SetOwner(owner);
  // A second view of the same owner, needed for the text source. It stays null for an owner that
  // does not offer IList, and then no cells are drawn and no height is measured.
  list_owner_ = owner != nullptr ? static_cast<IListUI*>(owner->GetInterface(u"IList")) : nullptr;
}

// Tests against the rectangles from the last paint; the first match wins where links overlap.
int CListTextElementUI::LinkAt(POINT pt) const {
  for (int i = 0; i < link_count_; ++i) {
    if (Inside(link_rects_[i], pt)) return i;
  }
  return -1;
}

void CListTextElementUI::DoEvent(UiEvent& event) {
  if (!IsMouseEnabled() && IsMouse(event.Type)) {
    if (list_owner_ != nullptr) {
      list_owner_->DoEvent(event);
    } else {
      CControlUI::DoEvent(event);
    }
    return;
  }
  const int link = LinkAt(event.ptMouse);
  if (event.Type == kEventSetCursor && link >= 0) {
    ::SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(kCursorHand)));
    return;
  }
  if (event.Type == kEventButtonUp && IsEnabled() && link >= 0) {
    // The notification carries the link's index, which GetLinkText accepts. The release ends here,
    // but the press before it already reached the label's handler and selected the row.
    if (manager_ != nullptr) manager_->SendNotify(this, u"link", link);
    return;
  }
  if (link_count_ > 0) {
    // Repaints only when the pointer changes links or goes on or off one, not on each move. The
    // event still goes on to the label's handler, which keeps the hot state.
    if (event.Type == kEventMouseMove && link != hot_link_) {
      InvalidateInList();
      hot_link_ = link;
    } else if (event.Type == kEventMouseLeave && hot_link_ >= 0) {
      InvalidateInList();
      hot_link_ = -1;
    }
  }
  CListLabelElementUI::DoEvent(event);
}

SIZE CListTextElementUI::EstimateSize(SIZE) {
  SIZE size = GetFixedSize();
  if (size.cy == 0 && manager_ != nullptr && list_owner_ != nullptr) {
    const ListInfo& info = *list_owner_->GetListInfo();
    size.cy = list_detail::ItemFontHeight(this, info) + info.text_padding.top +
              info.text_padding.bottom + 8;
  }
  return size;
}

void CListTextElementUI::DrawItemText(HDC dc, const RECT& rect) {
  if (list_owner_ == nullptr || manager_ == nullptr) return;
  const ListInfo& info = *list_owner_->GetListInfo();
  const uint32_t color = StateTextColor(info);
  IListTextSourceUI* source = list_owner_->GetTextCallback();
  const RECT& pad = info.text_padding;
  int found = 0;
  for (int j = 0; j < info.column_count; ++j) {
    // The left and right edges come from the columns as they stand, without adding rect.left, so
    // the columns must be in the same coordinates as the row. Only top and bottom come from rect.
    RECT r{info.columns[j].left + pad.left, rect.top + pad.top, info.columns[j].right - pad.right,
           rect.bottom - pad.bottom};
    const char16_t* text = source != nullptr ? source->GetItemText(this, index_, j) : u"";
    // A null text counts as empty, so a source may return null for a cell.
    if (text == nullptr) text = u"";
    if (info.show_html) {
      // Each cell gets what is left of the eight slots.
      int links = kMaxLinks - found;
      // Once eight links are found, null is passed instead of an address past the end of the
      // arrays.
      const bool room = links > 0;
      CGdiRenderer::DrawHtmlText(
          dc, manager_->GetGdiHost(), r, text, color, room ? &link_rects_[found] : nullptr,
          room ? &link_texts_[found] : nullptr, links, DT_SINGLELINE | info.text_style);
      // links goes in as the free slots and comes out as the number found. Three links in the
      // first cell leave five slots for the next. Clamping keeps found between 0 and 8 whatever
      // count comes back.
      found += std::clamp(links, 0, kMaxLinks - found);
    } else {
      CGdiRenderer::DrawText(dc, manager_->GetGdiHost(), r, text, color, info.font,
                             DT_SINGLELINE | info.text_style);
    }
  }
  // Unused slots are emptied so that links from an earlier paint do not linger.
  for (int i = found; i < kMaxLinks; ++i) {
    link_rects_[i] = {};
    link_texts_[i].Empty();
  }
  link_count_ = found;
}

}  // namespace UiLib
