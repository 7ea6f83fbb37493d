/*
 * Implements a list row that is itself a container. Mouse and key events change its state bits,
 * its selection or send notifications, and what it does not handle goes through PassOn. Painting
 * draws a background from the owner's ListInfo, then the container's content, then a focus frame
 * on top, once for the canvas and once for the device context. Both ways read the same index,
 * selection and state bits, so handlers call InvalidateInList to make a change show.
 */
#include <algorithm>

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/list/detail/list_paint_p.h"
#include "ui/controls/list/list_element.h"

namespace UiLib {

namespace {

using attribute_text::Is;

}  // namespace

void* CListContainerElementUI::GetInterface(const char16_t* name) {
  // The cast is needed because IListItemUI is a second base and may sit at another address than
  // this; a void pointer cannot correct that later.
  if (Is(name, u"ListItem")) return static_cast<IListItemUI*>(this);
  if (Is(name, u"ListContainerElement")) return this;
  return CContainerUI::GetInterface(name);
}

// Returns true when the row is in the asked state, even if it already was. A disabled row refuses
// both selecting and deselecting. Only selecting asks the owner, and a refusal leaves selected_
// unchanged.
bool CListContainerElementUI::Select(bool select) {
  if (!IsEnabled()) return false;
  if (select == selected_) return true;
  // The owner must take the selection before the element shows it.
  bool answer = true;
  if (select && owner_ != nullptr) {
    answer = owner_->SelectItem(index_, false);
    if (!answer) return false;
  }
  selected_ = select;
  InvalidateInList();
  return answer;
}

void CListContainerElementUI::DoEvent(UiEvent& event) {
  if (PassOnMouseWhileMouseDisabled(event)) return;
  switch (event.Type) {
    case kEventDblClick:
      // Breaking out, here and below, hands the event to PassOn, while returning ends it at this
      // row.
      if (!IsEnabled()) break;
      state_ |= kListItemPressed;
      OnDoubleClick();
      InvalidateInList();
      return;
    case kEventKeyDown:
      if (!IsEnabled()) break;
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
      break;
    case kEventButtonDown:
      // Captured remembers that the press began on this row; pressed tells whether it currently
      // looks pressed.
      state_ |= kListItemCaptured | kListItemPressed;
      return;
    case kEventButtonUp:
      // A release without a press on this row does nothing. The notification is sent before the
      // selection changes.
      if ((state_ & kListItemCaptured) != 0) {
        if (IsEnabled()) {
          if (manager_ != nullptr) manager_->SendNotify(this, u"itemclick");
          Select(true);
          InvalidateInList();
        }
        state_ &= ~(kListItemCaptured | kListItemPressed);
      }
      return;
    case kEventMouseMove:
      // During a press the pressed look follows the pointer, off outside the row and on again
      // inside. Other moves are passed on.
      if ((state_ & kListItemCaptured) == 0) break;
      if (PtInRect(&item_, event.ptMouse)) {
        state_ |= kListItemPressed;
      } else {
        state_ &= ~kListItemPressed;
      }
      InvalidateInList();
      return;
    case kEventMouseEnter:
      if (!IsEnabled()) break;
      state_ |= kListItemHot;
      InvalidateInList();
      return;
    case kEventMouseLeave:
      // Leaving drops the capture too, so coming back and releasing does not count as a click.
      state_ &= ~(kListItemCaptured | kListItemPressed);
      if ((state_ & kListItemHot) != 0) {
        state_ &= ~kListItemHot;
        InvalidateInList();
      }
      return;
    case kEventClickCancelled:
      state_ &= ~(kListItemCaptured | kListItemPressed);
      return;
    default:
      break;
  }
  PassOn(event);
}

uint32_t CListContainerElementUI::StateBkColor(const ListInfo& info) const {
  return list_detail::StateBkColor(
      info, {index_, (state_ & kListItemHot) != 0, (state_ & kListItemPressed) != 0, selected_,
             IsEnabled()});
}

void CListContainerElementUI::Draw(const ComptibleRenderContext& context) {
  RECT meet;
  if (!IntersectRect(&meet, &item_, &context.GetPaintRect())) return;
  qvr::Canvas* canvas = context.GetCanvas();
  qvr::AutoCanvasRestore restore(canvas);
  // On the canvas the round clip lasts until the method returns, so it also cuts the content and
  // the focus frame.
  if (corner_rx_ > 0 || corner_ry_ > 0) ClipToShape(canvas, item_);
  DrawItemBk(canvas);
  CContainerUI::Draw(context);
  DrawItemFocus(canvas);
}

void CListContainerElementUI::DoPaint(HDC dc, const RECT& paint) {
  RECT meet;
  if (!IntersectRect(&meet, &item_, &paint)) return;
  {
    ControlGdiHelpers* gdi = GetControlGdiHelpers();
    // This clip ends with the inner block and cuts only the background.
    std::unique_ptr<ScopedGdiClip> clip;
    if (gdi != nullptr && (corner_rx_ > 0 || corner_ry_ > 0)) {
      clip = gdi->GenerateRoundClip(dc, meet, item_, corner_rx_, corner_ry_);
    }
    DrawItemBk(dc);
  }
  CContainerUI::DoPaint(dc, paint);
  DrawItemFocus(dc);
}

void CListContainerElementUI::DrawItemBk(qvr::Canvas* canvas) {
  if (owner_ == nullptr || canvas == nullptr) return;
  ListInfo& info = *owner_->GetListInfo();
  const uint32_t color = StateBkColor(info);
  if (color != 0) canvas->drawRect(GetPosF(), qvr::Paint(color));
  // The first state image that draws ends the background; one that fails is forgotten.
  auto once = [&](CUiString& image) {
    if (image.IsEmpty()) return false;
    if (DrawImageOnCanvas(canvas, image)) return true;
    // info is the owner's, so a shared image that fails is dropped for the other rows drawing from
    // it as well.
    image.Empty();
    return false;
  };
  // Disabled comes before selected and selected before hot. A missing or failing image lets the
  // next one try, and one that draws also leaves out the separator.
  if (!IsEnabled() && once(info.disabled_image)) return;
  if (selected_ && once(info.selected_image)) return;
  if ((state_ & kListItemHot) != 0 && once(info.hot_image)) return;
  if (!bk_image_.IsEmpty()) {
    // With alternate_bk set, only rows 0, 2, 4 and so on show their own image. A row with its own
    // image never uses the shared one, and its separator is still drawn.
    if (info.alternate_bk == 0 || index_ % 2 == 0) {
      if (!DrawImageOnCanvas(canvas, bk_image_)) bk_image_.Empty();
    }
  } else if (once(info.bk_image)) {
    return;
  }
  const uint32_t line = info.line_color.Resolve();
  if (line == 0 || info.line_height == 0) return;
  // The line is centred half its thickness below the row, in the gap the body leaves there: with
  // bottom 40 and thickness 2, y is 41 and it covers 40 to 42.
  const float y = item_.bottom + info.line_height / 2;
  qvr::Paint pen(line);
  pen.setStyle(1);  // stroke
  pen.strokeWidth = static_cast<float>(info.line_height);
  if (!info.inset_line) {
    canvas->drawLine(float(item_.left), y, float(item_.right), y, pen);
    return;
  }
  qvr::Paint white(0xFFFFFFFFu);
  white.setStyle(1);
  white.strokeWidth = pen.strokeWidth;
  // The white line goes first and shows only at the ends: for a row from 0 to 200 it runs 1 to
  // 199, and the coloured one covers 15 to 185.
  canvas->drawLine(float(item_.left + 1), y, float(item_.right - 1), y, white);
  canvas->drawLine(float(item_.left + 15), y, float(item_.right - 15), y, pen);
}

void CListContainerElementUI::DrawItemBk(HDC dc) {
  if (owner_ == nullptr) return;
  ListInfo& info = *owner_->GetListInfo();
  list_detail::DrawItemBk(this, dc, info,
                          {index_, (state_ & kListItemHot) != 0, (state_ & kListItemPressed) != 0,
                           selected_, IsEnabled()},
                          info.pressed_bk_color.Resolve());
}

void CListContainerElementUI::DrawItemFocus(qvr::Canvas* canvas) {
  if (owner_ == nullptr || canvas == nullptr || manager_ == nullptr) return;
  const ListInfo& info = *owner_->GetListInfo();
  // The row itself must hold the focus; focus on a control inside it shows no frame.
  if (!info.show_keyboard_highlight || !selected_ || !manager_->IsKeyboardFocusMode() ||
      manager_->GetFocus() != this) {
    return;
  }
  qvr::Rect r = GetPosF();
  // Moving in by half a unit puts the stroke on whole pixels: an edge at 10 becomes 10.5, and a
  // width of 1 covers 10 to 11.
  r.left += 0.5f;
  r.top += 0.5f;
  r.right -= 0.5f;
  r.bottom -= 0.5f;
  qvr::Paint paint;
  paint.setColor(info.keyboard_highlight_color.Resolve());
  paint.setStyle(1);  // stroke
  paint.strokeWidth = 1;
  canvas->drawRect(r, paint);
}

void CListContainerElementUI::DrawItemFocus(HDC dc) {
  if (owner_ == nullptr || manager_ == nullptr) return;
  const ListInfo& info = *owner_->GetListInfo();
  if (!info.show_keyboard_highlight || !selected_ || !manager_->IsKeyboardFocusMode() ||
      manager_->GetFocus() != this) {
    return;
  }
  if (ControlGdiHelpers* gdi = GetControlGdiHelpers()) {
    gdi->DrawRect(dc, item_, 1, info.keyboard_highlight_color.Resolve());
  }
}

}  // namespace UiLib
