/*
 * Turns mouse input on a column caption into button state and a new fixed width, then paints from
 * that state. DoEvent sets and clears bits in state_, and PaintStatusImageGdi reads them to pick
 * an image. Drawing, dragging and the resize cursor share the geometry of GetThumbRect, with
 * HitThumbRect widening it for the pointer. A drag starts on button down, changes the width on
 * each accepted move and ends on button up, and the parent is asked for a new layout along the
 * way.
 */
#include "ui/controls/list/list_header_item.h"

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/list/detail/list_p.h"
#include "ui/qvRender/gdi/gdi_renderer.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;

constexpr int kCursorSizeWE = 32644;
// Pixels the thumb's hit area reaches into the item beyond the drawn thumb.
constexpr int kThumbSlack = 4;

// Relies on the event enum keeping the mouse and touch types in one unbroken range between these
// two ends.
bool IsMouse(int type) { return type >= kEventMouseMove && type <= kEventTouchUpMore; }

}  // namespace

CListHeaderItemUI::CListHeaderItemUI() { SetMinWidth(16); }

void* CListHeaderItemUI::GetInterface(const char16_t* name) {
  if (Is(name, u"ListHeaderItem")) return this;
  return CControlUI::GetInterface(name);
}

uint32_t CListHeaderItemUI::GetControlFlags() const {
  return IsEnabled() && sep_width_ != 0 ? 2 : 0;
}

// Clearing the whole state also ends a drag or press in progress, so a button up that arrives
// later finds no bit set and does nothing.
void CListHeaderItemUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  if (!enabled) state_ = 0;
}

// With the item spanning x 100 to 200, a width of 4 gives 196..200 and a width of -4 gives
// 100..104. Subtracting the negative width is what moves the right side inward.
RECT CListHeaderItemUI::GetThumbRect() const {
  if (sep_width_ >= 0) return {item_.right - sep_width_, item_.top, item_.right, item_.bottom};
  return {item_.left, item_.top, item_.left - sep_width_, item_.bottom};
}

// The slack is added on the inner side, so the area never reaches into the neighbouring caption.
// The 196..200 thumb is hit from 192, and the 100..104 thumb up to 108.
RECT CListHeaderItemUI::HitThumbRect() const {
  RECT r = GetThumbRect();
  if (sep_width_ >= 0) {
    r.left -= kThumbSlack;
  } else {
    r.right += kThumbSlack;
  }
  return r;
}

void CListHeaderItemUI::DoEvent(UiEvent& event) {
  // With the mouse disabled, the parent handles the event as if this item were not there.
  if (!IsMouseEnabled() && IsMouse(event.Type)) {
    if (parent_ != nullptr) {
      parent_->DoEvent(event);
    } else {
      CControlUI::DoEvent(event);
    }
    return;
  }
  const RECT thumb = HitThumbRect();
  switch (event.Type) {
    case kEventSetFocus:
    case kEventKillFocus:
      Invalidate();
      return;
    case kEventButtonDown:
    case kEventDblClick:
      if (!IsEnabled()) return;
      // A press is either a drag or a click, never both: on the thumb no "headerclick" is sent,
      // even when dragging is turned off.
      if (PtInRect(&thumb, event.ptMouse)) {
        if (dragable_) {
          state_ |= kDragging;
          last_mouse_ = event.ptMouse;
        }
      } else {
        state_ |= kPushed;
        if (manager_ != nullptr) manager_->SendNotify(this, u"headerclick");
        Invalidate();
      }
      return;
    case kEventButtonUp:
      if ((state_ & kDragging) != 0) {
        state_ &= ~kDragging;
        // Layout is requested once more at the end of the drag, after the dragging bit has been
        // cleared.
        if (parent_ != nullptr) parent_->NeedParentUpdate();
      } else if ((state_ & kPushed) != 0) {
        state_ &= ~kPushed;
        Invalidate();
      }
      return;
    case kEventMouseMove:
      if ((state_ & kDragging) != 0) {
        const int moved = event.ptMouse.x - last_mouse_.x;
        // A separator on the left edge grows the item when pulled left, hence the sign change.
        // From width 100, moving 8 pixels right gives 108 with a right-hand thumb and 92 with a
        // left-hand one.
        const int width = GetWidth() + (sep_width_ >= 0 ? moved : -moved);
        // The width must exceed the minimum; a step that would not is dropped whole.
        if (width > GetMinWidth()) {
          SetFixedWidth(width);
          // The reference point advances only with an accepted step. With minimum 16, width 20 and
          // the reference at x 50, a move to 45 would give 15 and is dropped; coming back to 47 is
          // still measured from 50 and gives 17.
          last_mouse_ = event.ptMouse;
          if (parent_ != nullptr) parent_->NeedParentUpdate();
        }
      }
      return;
    case kEventSetCursor:
      if (IsEnabled() && dragable_ && PtInRect(&thumb, event.ptMouse)) {
        ::SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(kCursorSizeWE)));
        return;
      }
      break;
    case kEventMouseEnter:
      if (IsEnabled()) {
        state_ |= kHot;
        Invalidate();
      }
      return;
    case kEventMouseLeave:
      if (IsEnabled()) {
        state_ &= ~kHot;
        Invalidate();
      }
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

void CListHeaderItemUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"dragable")) {
    dragable_ = IsTrue(value);
    // Without this, a drag already under way would go on resizing after the attribute was turned
    // off.
    if (!dragable_) state_ &= ~kDragging;
  } else if (Is(name, u"sepwidth")) {
    sep_width_ = detail::ParseDecimal(value);
  } else if (Is(name, u"align")) {
    text_style_ = list_detail::ApplyAlign(text_style_, value);
  } else if (Is(name, u"endellipsis")) {
    if (IsTrue(value)) {
      text_style_ |= DT_END_ELLIPSIS;
    } else {
      text_style_ &= ~static_cast<uint32_t>(DT_END_ELLIPSIS);
    }
  } else if (Is(name, u"font")) {
    font_.Parse(value);
  } else if (Is(name, u"textcolor")) {
    text_color_ = attribute_text::ParseColor(value);
  } else if (Is(name, u"textpadding")) {
    text_padding_ = ParseRectAttribute(value);
    Invalidate();
  } else if (Is(name, u"showhtml")) {
    if (show_html_ != IsTrue(value)) {
      show_html_ = IsTrue(value);
      Invalidate();
    }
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
  } else if (Is(name, u"sepimage")) {
    sep_image_ = value;
    Invalidate();
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

// The available size is not used. With no fixed height and a default font height of 16, the result
// is 30 pixels high.
SIZE CListHeaderItemUI::EstimateSize(SIZE) {
  if (GetFixedHeight() != 0) return GetFixedSize();
  const int font = manager_ != nullptr ? manager_->GetDefaultFontHeight() : 0;
  return {GetFixedWidth(), font + 14};
}

void CListHeaderItemUI::PaintStatusImageGdi(HDC dc) {
  // Focus is copied into state_ at paint time, so the bit is current only from one paint to the
  // next; the focus events merely invalidate.
  if (IsFocused()) {
    state_ |= kFocused;
  } else {
    state_ &= ~kFocused;
  }
  // Pushed wins over hot, and hot over focused. A state without an image of its own falls back to
  // the normal image.
  CUiString* chosen = &normal_image_;
  if ((state_ & kPushed) != 0) {
    chosen = &pushed_image_;
  } else if ((state_ & kHot) != 0) {
    chosen = &hot_image_;
  } else if ((state_ & kFocused) != 0) {
    chosen = &focused_image_;
  }
  if (chosen != &normal_image_ && chosen->IsEmpty()) chosen = &normal_image_;
  // An image that fails to draw is forgotten, so later paints don't try it again. If it was a
  // state image, the next paint uses the normal one.
  if (!chosen->IsEmpty() && !DrawImage(dc, *chosen, nullptr)) chosen->Empty();
  if (sep_image_.IsEmpty()) return;
  RECT thumb = GetThumbRect();
  // The destination is relative to the item: a thumb at 196..200 in an item starting at x 100
  // becomes 96..100.
  OffsetRect(&thumb, -item_.left, -item_.top);
  // The image reader takes unmarked "dest" numbers for dp; the thumb is in pixels already.
  sep_dest_.SmallFormat(u"dest='%dpx,%dpx,%dpx,%dpx'", thumb.left, thumb.top, thumb.right,
                        thumb.bottom);
  if (!DrawImage(dc, sep_image_, sep_dest_.GetData())) sep_image_.Empty();
}

void CListHeaderItemUI::PaintTextGdi(HDC dc) {
  // A colour that resolves to 0 counts as unset. The default is stored in the member, so later
  // paints keep it until "textcolor" is set again.
  if (text_color_.Resolve() == 0 && manager_ != nullptr) {
    text_color_ = manager_->GetDefaultFontColor();
  }
  const CUiString& text = GetText();
  if (text.IsEmpty() || manager_ == nullptr) return;
  RECT r{item_.left + text_padding_.left, item_.top + text_padding_.top,
         item_.right - text_padding_.right, item_.bottom - text_padding_.bottom};
  const UINT style = text_style_ | DT_SINGLELINE;
  if (show_html_) {
    int none = 0;
    CGdiRenderer::DrawHtmlText(dc, manager_->GetGdiHost(), r, text.GetData(), text_color_.Resolve(),
                               nullptr, nullptr, none, style);
  } else {
    CGdiRenderer::DrawText(dc, manager_->GetGdiHost(), r, text.GetData(), text_color_.Resolve(),
                           font_, style);
  }
}

}  // namespace UiLib
