/*
 * Keeps the combo's elements numbered, tracks which one is selected, turns keys, wheel and clicks
 * into selection changes or an open popup, and paints the closed control. Keyboard, wheel and
 * removal of the selected element all go through SelectItem, which closes the popup, moves the
 * selection and sends the notification. Changes to the element list must keep cur_sel_ and the
 * indexes stored in the list elements in step with the container's order. Painting refreshes the
 * focus and enabled bits first, then picks an image by state; the text comes from the selected
 * element itself.
 */
#include "ui/controls/combo/combo.h"

#include <algorithm>

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/combo/combo_wnd.h"
#include "ui/controls/list/detail/list_p.h"
#include "ui/qvRender/gdi/gdi_host.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;

// The interface arrives as void*, so the cast is right only if the control hands out its
// IListItemUI pointer under this name. Null stands for no control as well as for a control that is
// no list element; callers test for both at once.
IListItemUI* ItemOf(CControlUI* control) {
  return control != nullptr ? static_cast<IListItemUI*>(control->GetInterface(u"ListItem"))
                            : nullptr;
}

// The combo's item colours are plain hexadecimal ARGB with an optional '#': a theme key or
// any other text leaves the colour as it was.
bool ParseRawColor(const char16_t* value, uint32_t* argb) {
  const char16_t* p = value;
  if (*p == u'#') ++p;
  if (*p == 0) return false;
  uint32_t v = 0;
  for (; *p != 0; ++p) {
    int digit;
    if (*p >= u'0' && *p <= u'9') {
      digit = *p - u'0';
    } else if (*p >= u'a' && *p <= u'f') {
      digit = *p - u'a' + 10;
    } else if (*p >= u'A' && *p <= u'F') {
      digit = *p - u'A' + 10;
    } else {
      return false;
    }
    // Digits shift in from the right, so "#FF8000" gives 0x00FF8000 with a zero alpha byte, and
    // beyond eight digits the leading ones drop out.
    v = v << 4 | static_cast<uint32_t>(digit);
  }
  *argb = v;
  return true;
}

template <typename T>
void SetRawColor(const char16_t* value, T* color) {
  uint32_t argb = 0;
  if (ParseRawColor(value, &argb)) *color = T(argb);
}

// Reads digits up to the first other unit: "12px" gives 12, and text without a leading number
// gives 0.
int32_t ParseDecimal(const char16_t* value) {
  int32_t v = 0;
  bool negative = *value == u'-';
  if (negative) ++value;
  for (; *value >= u'0' && *value <= u'9'; ++value) v = v * 10 + (*value - u'0');
  return negative ? -v : v;
}

SIZE ParseScaledSize(const char16_t* value) {
  const CUiString text(value);
  const int comma = text.Find(u',');
  // A lone number is the width, and the height becomes 0.
  if (comma < 0) return {ParseScaledValueX(value, nullptr, kUnitDp), 0};
  return {ParseScaledValueX(text.Left(comma).GetData(), nullptr, kUnitDp),
          ParseScaledValueY(text.Mid(comma + 1).GetData(), nullptr, kUnitDp)};
}

}  // namespace

CComboUI::CComboUI() = default;

CComboUI::~CComboUI() {
  if (window_ != nullptr) {
    CComboWnd* window = window_;
    // Detaching comes first: it takes the elements out of the popup's column while they still
    // exist, and it makes the popup's final message leave this combo alone.
    window->DetachOwner();
    window_ = nullptr;
    if (HWND hwnd = window->GetHWND(); hwnd != nullptr && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
  }
}

void* CComboUI::GetInterface(const char16_t* name) {
  if (Is(name, u"Combo")) return this;
  // The cast matters because the caller gets a void*: the IListOwnerUI part does not start at the
  // same address as the combo.
  if (Is(name, u"IListOwner")) return static_cast<IListOwnerUI*>(this);
  return CContainerUI::GetInterface(name);
}

// Both ends are clamped to the existing elements, so callers may pass a range that is empty or
// runs past the end. Elements that are no list elements hold a position but get no number.
void CComboUI::Renumber(int from, int to) {
  for (int i = std::max(from, 0); i <= to && i < GetCount(); ++i) {
    if (IListItemUI* item = ItemOf(GetItemAt(i))) item->SetIndex(i);
  }
}

bool CComboUI::SetItemIndex(CControlUI* control, int index) {
  const int old = GetItemIndex(control);
  if (old < 0) return false;
  if (old == index) return true;
  // The selected element is remembered by pointer, since its index may change in the move. With A,
  // B, C and C selected, moving A to 2 gives B, C, A; after Renumber, C reports 1 and cur_sel_
  // follows.
  IListItemUI* selected = ItemOf(GetItemAt(cur_sel_));
  if (!CContainerUI::SetItemIndex(control, index)) return false;
  Renumber(std::min(old, index), std::max(old, index));
  if (selected != nullptr) cur_sel_ = selected->GetIndex();
  return true;
}

bool CComboUI::Add(CControlUI* control) {
  if (IListItemUI* item = ItemOf(control)) {
    item->SetOwner(this);
    // The count before the addition is the index the new last element will have.
    item->SetIndex(GetCount());
  }
  return CContainerUI::Add(control);
}

bool CComboUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  if (IListItemUI* item = ItemOf(control)) {
    item->SetOwner(this);
    item->SetIndex(index);
  }
  Renumber(index + 1, GetCount() - 1);
  // Insertion at or before the selection pushes it back by one: inserting at 1 turns a selection
  // of 2 into 3. Without a selection, -1 stays below every valid index.
  if (cur_sel_ >= index) ++cur_sel_;
  return true;
}

bool CComboUI::Remove(CControlUI* control) {
  const int index = GetItemIndex(control);
  if (index < 0) return false;
  if (!CContainerUI::Remove(control)) return false;
  Renumber(index, GetCount() - 1);
  if (index == cur_sel_) {
    // Cleared before SelectItem because the index now belongs to the element that moved up, or to
    // none. Otherwise SelectItem would return early on an equal index or deselect the wrong
    // element. The notification therefore carries -1 as the previous index.
    cur_sel_ = -1;
    SelectItem(FindSelectable(index, false), false);
  } else if (index < cur_sel_) {
    --cur_sel_;
  }
  return true;
}

bool CComboUI::RemoveAt(int index) {
  CControlUI* control = GetItemAt(index);
  return control != nullptr && Remove(control);
}

void CComboUI::RemoveAll() {
  cur_sel_ = -1;
  CContainerUI::RemoveAll();
}

// The old selection is dropped before the new target is checked. A negative index, or a hidden,
// disabled or non-list element, thus leaves the combo without a selection, returns false and sends
// no "itemselect". An index past the end is clamped: 7 among three elements means 2.
bool CComboUI::SelectItem(int index, bool take_focus) {
  // Runs ahead of the equality test, so choosing the current element also closes the popup.
  if (window_ != nullptr) window_->Close(1);
  if (index == cur_sel_) return true;
  const int previous = cur_sel_;
  if (cur_sel_ >= 0) {
    CControlUI* current = GetItemAt(cur_sel_);
    if (current == nullptr) return false;
    if (IListItemUI* item = ItemOf(current)) item->Select(false);
    cur_sel_ = -1;
  }
  if (index < 0 || GetCount() == 0) return false;
  index = std::min(index, GetCount() - 1);
  CControlUI* control = GetItemAt(index);
  IListItemUI* item = ItemOf(control);
  if (control == nullptr || !control->IsVisible() || !control->IsEnabled() || item == nullptr) {
    return false;
  }
  cur_sel_ = index;
  if (window_ != nullptr || take_focus) control->SetFocus();
  item->Select(true);
  if (manager_ != nullptr) manager_->SendNotify(this, u"itemselect", cur_sel_, previous);
  Invalidate();
  return true;
}

bool CComboUI::Activate() {
  if (!CControlUI::Activate()) return false;
  // A second call while the popup is open sends no further "dropdown".
  if (window_ != nullptr) return true;
  window_ = new CComboWnd;
  // A popup that cannot be made has deleted itself and cleared the pointer.
  if (!window_->Init(this)) return false;
  if (manager_ != nullptr) manager_->SendNotify(this, u"dropdown", 0, 0);
  Invalidate();
  return true;
}

const CUiString& CComboUI::GetText() const {
  // The function returns a reference, so the empty answer needs storage that outlives the call.
  static const CUiString kEmpty;
  CControlUI* control = GetItemAt(cur_sel_);
  return control != nullptr ? control->GetText() : kEmpty;
}

void CComboUI::SetEnabled(bool enabled) {
  CContainerUI::SetEnabled(enabled);
  // Drops the hot, pushed and captured bits as well, so that none of them survives until the combo
  // is enabled again. The disabled bit comes back with the next status paint.
  if (!enabled) button_state_ = 0;
}

SIZE CComboUI::EstimateItemSize(SIZE) {
  if (fixed_height_ > 0) return GetFixedSize();
  int font_height = 0;
  if (manager_ != nullptr) {
    if (const GdiFontInfo* font = manager_->GetDefaultFontInfo()) font_height = font->tm.tmHeight;
  }
  // A font height of 16 gives 28; the available size plays no part.
  return {fixed_width_, font_height + 12};
}

void CComboUI::SetPos(RECT rect) {
  // Elements in the open popup's column are the column's to place; those at home get no
  // area, so they are never hit in the combo's window.
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* element = GetItemAt(i);
    if (element->GetParent() == this) element->SetPos({0, 0, 0, 0});
  }
  // Calls the plain control's version, bypassing the container's, because the elements have just
  // been given their place.
  CControlUI::SetPos(rect);
}

void CComboUI::DoEvent(UiEvent& event) {
  // The range test depends on the order of the event constants: everything from mouse move to the
  // last touch event goes to the parent when the mouse is disabled.
  if (!mouse_enabled_ && event.Type >= kEventMouseMove && event.Type <= kEventTouchUpMore) {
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
      // A repaint is enough here, since painting reads the focus anew through RefreshStateBits.
      Invalidate();
      CControlUI::DoEvent(event);
      return;
    case kEventKeyDown:
      switch (event.chKey) {
        case VK_UP:
        case VK_PRIOR:
          SelectItem(FindSelectable(cur_sel_ - 1, false), true);
          return;
        case VK_DOWN:
        case VK_NEXT:
          // Without a selection cur_sel_ is -1, so the search starts at element 0.
          SelectItem(FindSelectable(cur_sel_ + 1, true), true);
          return;
        case VK_HOME:
          SelectItem(FindSelectable(0, false), true);
          return;
        case VK_END:
          SelectItem(FindSelectable(GetCount() - 1, true), true);
          return;
        case VK_F4:
          Activate();
          return;
        default:
          CControlUI::DoEvent(event);
          return;
      }
    case kEventMouseMove:
    case kEventContextMenu:
      return;
    case kEventMouseLeave:
      if (button_state_ & kHot) {
        button_state_ &= ~kHot;
        Invalidate();
      }
      return;
    case kEventMouseEnter:
      if (::PtInRect(&item_, event.ptMouse)) {
        button_state_ |= kHot;
        Invalidate();
      }
      return;
    case kEventButtonDown:
      if (IsEnabled()) {
        Activate();
        // The pushed bit outlasts the button: it is cleared when the popup's final message
        // arrives, so the pushed image shows while the list is open. Button up ends just the
        // captured bit.
        button_state_ |= kPushed | kCaptured;
      }
      return;
    case kEventButtonUp:
      if (button_state_ & kCaptured) {
        button_state_ &= ~kCaptured;
        Invalidate();
      }
      return;
    case kEventScrollWheel:
      // A low word of 1 means the next element, any other value the previous one; the popup builds
      // its wheel events to the same convention.
      if (LOWORD(event.wParam) == 1) {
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

void CComboUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"textpadding")) {
    text_padding_ = ParseRectAttribute(value);
    Invalidate();
  } else if (Is(name, u"normalimage")) {
    normal_image_ = value;
    Invalidate();
  } else if (Is(name, u"hotimage")) {
    hot_image_ = value;
    Invalidate();
  } else if (Is(name, u"pushedimage")) {
    pushed_image_ = value;
    Invalidate();
  } else if (Is(name, u"focusedimage")) {
    focused_image_ = value;
    Invalidate();
  } else if (Is(name, u"disabledimage")) {
    disabled_image_ = value;
    Invalidate();
  } else if (Is(name, u"dropbox")) {
    // Kept as text and applied when the popup's column is built, so a change reaches the next
    // opening, not a popup already open.
    drop_box_attributes_ = value;
  } else if (Is(name, u"dropboxsize")) {
    drop_box_size_ = ParseScaledSize(value);
  } else if (Is(name, u"itemfont")) {
    info_.font = ThemeFontValue(ParseDecimal(value));
  } else if (Is(name, u"itemalign")) {
    info_.text_style = list_detail::ApplyAlign(info_.text_style, value);
  } else if (Is(name, u"itemtextpadding")) {
    info_.text_padding = ParseRectAttribute(value);
    Invalidate();
  } else if (Is(name, u"itemtextcolor")) {
    // The closed combo draws its text through the selected element, which uses these shared
    // settings, hence the repaint.
    SetRawColor(value, &info_.text_color);
    Invalidate();
  } else if (Is(name, u"itembkcolor")) {
    SetRawColor(value, &info_.bk_color);
  } else if (Is(name, u"itembkimage")) {
    info_.bk_image = value;
  } else if (Is(name, u"itemaltbk")) {
    info_.alternate_bk = IsTrue(value) ? 1 : 0;
  } else if (Is(name, u"itemselectedtextcolor")) {
    SetRawColor(value, &info_.selected_text_color);
  } else if (Is(name, u"itemselectedbkcolor")) {
    SetRawColor(value, &info_.selected_bk_color);
  } else if (Is(name, u"itemselectedimage")) {
    info_.selected_image = value;
  } else if (Is(name, u"itemhottextcolor")) {
    SetRawColor(value, &info_.hot_text_color);
  } else if (Is(name, u"itemhotbkcolor")) {
    SetRawColor(value, &info_.hot_bk_color);
  } else if (Is(name, u"itemhotimage")) {
    info_.hot_image = value;
  } else if (Is(name, u"itemdisabledtextcolor")) {
    SetRawColor(value, &info_.disabled_text_color);
  } else if (Is(name, u"itemdisabledbkcolor")) {
    SetRawColor(value, &info_.disabled_bk_color);
  } else if (Is(name, u"itemdisabledimage")) {
    info_.disabled_image = value;
  } else if (Is(name, u"itemlinecolor")) {
    SetRawColor(value, &info_.line_color);
  } else if (Is(name, u"itemshowhtml")) {
    if (info_.show_html != IsTrue(value)) {
      info_.show_html = IsTrue(value);
      Invalidate();
    }
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

void CComboUI::DoPaint(HDC dc, const RECT& paint) { CControlUI::DoPaint(dc, paint); }

void CComboUI::RefreshStateBits() {
  if (IsFocused()) {
    button_state_ |= kFocused;
  } else {
    button_state_ &= ~kFocused;
  }
  if (!IsEnabled()) {
    button_state_ |= kDisabled;
  } else {
    button_state_ &= ~kDisabled;
  }
}

// Taking the image by reference lets a failed draw empty the stored description, so a bad image is
// tried once and not at every paint.
bool CComboUI::DrawStateImage(HDC dc, CUiString& image) {
  if (image.IsEmpty()) return false;
  if (DrawImage(dc, image, nullptr)) return true;
  image.Empty();
  return false;
}

void CComboUI::PaintStatusImageGdi(HDC dc) {
  RefreshStateBits();
  CUiString* chosen = nullptr;
  // The first matching state wins: with focused, hot and pushed all set (0x19) the pushed image is
  // chosen. An empty or failing image falls through to the normal one.
  if (button_state_ & kDisabled) {
    chosen = &disabled_image_;
  } else if (button_state_ & kPushed) {
    chosen = &pushed_image_;
  } else if (button_state_ & kHot) {
    chosen = &hot_image_;
  } else if (button_state_ & kFocused) {
    chosen = &focused_image_;
  }
  if (chosen != nullptr && DrawStateImage(dc, *chosen)) return;
  DrawStateImage(dc, normal_image_);
}

void CComboUI::PaintSelectedText(HDC dc, int right_reserve) {
  RECT rect = item_;
  rect.left += text_padding_.left;
  rect.top += text_padding_.top;
  // With a right edge of 120, a right padding of 4 and a reserve of 16, the text ends at 100.
  rect.right -= text_padding_.right + right_reserve;
  rect.bottom -= text_padding_.bottom;
  CControlUI* control = GetItemAt(cur_sel_);
  if (control == nullptr) return;
  if (IListItemUI* item = ItemOf(control)) {
    item->DrawItemText(dc, rect);
    return;
  }
  // An element that cannot draw its text into a given rectangle is moved there for one paint and
  // then put back, so its place in the popup's column is not lost.
  const RECT old = control->GetPos();
  control->SetPos(rect);
  control->DoPaint(dc, rect);
  control->SetPos(old);
}

void CComboUI::PaintTextGdi(HDC dc) { PaintSelectedText(dc, 0); }

}  // namespace UiLib
