/*
 * Gives a container its scroll bars and turns wheel, keys and touch drags into scrolling. The
 * scrolling commands end in SetScrollPos, which asks the bars for a new position, reads back what
 * they accepted and shifts the non-float children by the difference. ProcessScrollBar works the
 * other way: a layout reports its content size, and the bars are shown, ranged or hidden, with a
 * new layout pass when that changes the room. Hidden and missing bars count alike, as position and
 * range 0.
 */
#include <algorithm>
#include <cstdlib>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

namespace {

// Null until a factory is set; MakeBar then returns null and the container simply has no bar.
ScrollBarFactory g_bar_factory = nullptr;

bool Shown(const CScrollBarBase* bar) { return bar != nullptr && bar->IsVisible(); }

}  // namespace

void SetScrollBarFactory(ScrollBarFactory factory) { g_bar_factory = factory; }
ScrollBarFactory GetScrollBarFactory() { return g_bar_factory; }

// The owner, direction and manager are set before the default attributes, so the list is applied
// to a bar that already has them. The container owns the result and deletes it.
CScrollBarBase* CContainerUI::MakeBar(bool horizontal) {
  if (g_bar_factory == nullptr) return nullptr;
  CScrollBarBase* bar = g_bar_factory();
  if (bar == nullptr) return nullptr;
  bar->SetOwner(this);
  if (horizontal) bar->SetHorizontal(true);
  bar->SetManager(manager_, nullptr, false);
  if (manager_ != nullptr) {
    const char16_t* list =
        manager_->GetDefaultAttributeList(horizontal ? u"HScrollBar" : u"VScrollBar");
    if (list != nullptr) bar->ApplyAttributeList(list);
  }
  return bar;
}

// Each flag is the wanted state, not a change: a bar that exists and is wanted keeps its position
// and range, and one not wanted is deleted.
void CContainerUI::EnableScrollBar(bool vertical, bool horizontal) {
  if (vertical && v_bar_ == nullptr) {
    v_bar_ = MakeBar(false);
  } else if (!vertical && v_bar_ != nullptr) {
    delete v_bar_;
    v_bar_ = nullptr;
  }
  if (horizontal && h_bar_ == nullptr) {
    h_bar_ = MakeBar(true);
  } else if (!horizontal && h_bar_ != nullptr) {
    delete h_bar_;
    h_bar_ = nullptr;
  }
  NeedUpdate();
}

SIZE CContainerUI::GetScrollPos() const {
  return {Shown(h_bar_) ? h_bar_->GetScrollPos() : 0, Shown(v_bar_) ? v_bar_->GetScrollPos() : 0};
}

SIZE CContainerUI::GetScrollRange() const {
  return {Shown(h_bar_) ? h_bar_->GetScrollRange() : 0,
          Shown(v_bar_) ? v_bar_->GetScrollRange() : 0};
}

// The children move by what the bar really did, not by what was asked. At position 90, a request
// for 120 that the bar stops at 100 gives dy = 10.
void CContainerUI::SetScrollPos(SIZE pos) {
  int dx = 0, dy = 0;
  if (Shown(v_bar_)) {
    const int old = v_bar_->GetScrollPos();
    v_bar_->SetScrollPos(pos.cy);
    dy = v_bar_->GetScrollPos() - old;
  }
  if (Shown(h_bar_)) {
    const int old = h_bar_->GetScrollPos();
    h_bar_->SetScrollPos(pos.cx);
    dx = h_bar_->GetScrollPos() - old;
  }
  // At the end of the range nothing moves, so there is no repaint and no "scroll" notification.
  if (dx == 0 && dy == 0) return;
  for (int i = 0; i < items_.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (!child->IsVisible() || child->IsFloat()) continue;
    RECT rc = child->GetPos();
    // Content moves against the scroll position: dy = 10 takes a child's top from 50 to 40.
    OffsetRect(&rc, -dx, -dy);
    child->SetPos(rc);
  }
  Invalidate();
  OnScrolled(dx, dy);
  if (manager_ != nullptr) manager_->SendNotify(this, u"scroll", 0, 0, false);
}

void CContainerUI::LineUp() {
  // One line is the default font height but at least 8: a height of 16 steps by 16, and without a
  // manager the step is 8.
  const int step = std::max(8, manager_ != nullptr ? manager_->GetDefaultFontHeight() : 0);
  const SIZE pos = GetScrollPos();
  SetScrollPos({pos.cx, pos.cy - step});
}

void CContainerUI::LineDown() {
  const int step = std::max(8, manager_ != nullptr ? manager_->GetDefaultFontHeight() : 0);
  const SIZE pos = GetScrollPos();
  SetScrollPos({pos.cx, pos.cy + step});
}

void CContainerUI::PageUp() {
  const SIZE pos = GetScrollPos();
  // A page is the visible height: an item 200 high with insets of 5 and 5 and a horizontal bar of
  // 16 gives 174.
  const int page = item_.bottom - item_.top - inset_.top - inset_.bottom -
                   (Shown(h_bar_) ? h_bar_->GetFixedHeight() : 0);
  SetScrollPos({pos.cx, pos.cy - page});
}

void CContainerUI::PageDown() {
  const SIZE pos = GetScrollPos();
  const int page = item_.bottom - item_.top - inset_.top - inset_.bottom -
                   (Shown(h_bar_) ? h_bar_->GetFixedHeight() : 0);
  SetScrollPos({pos.cx, pos.cy + page});
}

void CContainerUI::HomeUp() { SetScrollPos({GetScrollPos().cx, 0}); }
void CContainerUI::EndDown() { SetScrollPos({GetScrollPos().cx, GetScrollRange().cy}); }

void CContainerUI::LineLeft() {
  const SIZE pos = GetScrollPos();
  SetScrollPos({pos.cx - line_step_, pos.cy});
}

void CContainerUI::LineRight() {
  const SIZE pos = GetScrollPos();
  SetScrollPos({pos.cx + line_step_, pos.cy});
}

void CContainerUI::PageLeft() {
  const SIZE pos = GetScrollPos();
  const int page = item_.right - item_.left - inset_.left - inset_.right -
                   (Shown(v_bar_) ? v_bar_->GetFixedWidth() : 0);
  SetScrollPos({pos.cx - page, pos.cy});
}

void CContainerUI::PageRight() {
  const SIZE pos = GetScrollPos();
  const int page = item_.right - item_.left - inset_.left - inset_.right -
                   (Shown(v_bar_) ? v_bar_->GetFixedWidth() : 0);
  SetScrollPos({pos.cx + page, pos.cy});
}

void CContainerUI::HomeLeft() { SetScrollPos({0, GetScrollPos().cy}); }
void CContainerUI::EndRight() { SetScrollPos({GetScrollRange().cx, GetScrollPos().cy}); }

// The arguments say how far the content moves, which is opposite to the scroll position: dragging
// down by 10 lowers the vertical position by 10.
void CContainerUI::ScrollBy(int dx, int dy) {
  const SIZE pos = GetScrollPos();
  SetScrollPos({pos.cx - dx, pos.cy - dy});
}

// Scrolls just far enough to bring the child in, along one axis: horizontally when the horizontal
// bar is the only one shown, else vertically. With a view of 0..100, a child at 120..140 gives dy
// = 40.
void CContainerUI::EnsureVisible(int index) {
  CControlUI* child = GetItemAt(index);
  if (child == nullptr) return;
  RECT view = InnerRect();
  if (Shown(h_bar_)) view.bottom -= h_bar_->GetFixedHeight();
  const RECT& rc = child->GetPos();
  int dx = 0, dy = 0;
  if (Shown(v_bar_) || !Shown(h_bar_)) {
    if (rc.top < view.top) dy = rc.top - view.top;
    // This test comes last and wins for a child larger than the view: at -10..150 in a view of
    // 0..100, dy ends as 50, which shows the child's bottom end.
    if (rc.bottom > view.bottom) dy = rc.bottom - view.bottom;
  } else {
    if (rc.left < view.left) dx = rc.left - view.left;
    if (rc.right > view.right) dx = rc.right - view.right;
  }
  if (dx == 0 && dy == 0) return;
  const SIZE pos = GetScrollPos();
  SetScrollPos({pos.cx + dx, pos.cy + dy});
}

// The overflow on each axis is the required size less the room in rc: 500 needed in 300 gives a
// range of 200. Showing or hiding a bar changes the room for the content, so the container is laid
// out again.
void CContainerUI::ProcessScrollBar(RECT rc, int cx_required, int cy_required) {
  // A relayout started here runs ProcessScrollBar again inside it; the guard keeps that inner
  // pass from hiding a bar the outer pass is still placing.
  auto relayout = [this] {
    scroll_process_busy_ = true;
    SetPos(item_);
    scroll_process_busy_ = false;
  };
  if (h_bar_ != nullptr) {
    const int overflow = cx_required - (rc.right - rc.left);
    if (overflow > 0 && !h_bar_->IsVisible()) {
      h_bar_->SetVisible(true);
      h_bar_->SetScrollRange(overflow);
      h_bar_->SetScrollPos(0);
      relayout();
      // The relayout has run this method again with the bar visible, so this pass's sizes are out
      // of date.
      return;
    }
    // Content that fits while the bar is hidden needs nothing of the horizontal bar; the
    // vertical bar is still processed, or vertical scrolling would stop working.
    if (h_bar_->IsVisible()) {
      if (overflow <= 0 && !scroll_process_busy_) {
        h_bar_->SetVisible(false);
        h_bar_->SetScrollPos(0);
        h_bar_->SetScrollRange(0);
        relayout();
      } else {
        const int h = h_bar_->GetFixedHeight();
        // A floating bar covers the last strip inside rc, a fixed one stands just below it: with
        // rc.bottom 100 and h 16 that is 84..100 or 100..116.
        h_bar_->SetPos(h_bar_->IsFloat() ? RECT{rc.left, rc.bottom - h, rc.right, rc.bottom}
                                         : RECT{rc.left, rc.bottom, rc.right, rc.bottom + h});
        if (h_bar_->GetScrollRange() != overflow) {
          const int old = h_bar_->GetScrollPos();
          h_bar_->SetScrollRange(std::abs(overflow));
          // An exact fit gets here only during a relayout, where the branch above may not hide the
          // bar.
          if (h_bar_->GetScrollRange() == 0) {
            h_bar_->SetVisible(false);
            h_bar_->SetScrollPos(0);
          }
          // If the shorter range pulled the position back, the children still stand at the old
          // offset and must be placed again.
          if (h_bar_->GetScrollPos() < old) relayout();
        }
      }
    }
  }
  if (v_bar_ != nullptr) {
    const int overflow = cy_required - (rc.bottom - rc.top);
    if (overflow > 0 && !v_bar_->IsVisible()) {
      v_bar_->SetVisible(true);
      v_bar_->SetScrollRange(overflow);
      v_bar_->SetScrollPos(0);
      relayout();
      return;
    }
    if (!v_bar_->IsVisible()) return;
    if (overflow <= 0 && !scroll_process_busy_) {
      v_bar_->SetVisible(false);
      v_bar_->SetScrollPos(0);
      v_bar_->SetScrollRange(0);
      relayout();
      return;
    }
    const int w = v_bar_->GetFixedWidth();
    v_bar_->SetPos(v_bar_->IsFloat() ? RECT{rc.right - w, rc.top, rc.right, rc.bottom}
                                     : RECT{rc.right, rc.top, rc.right + w, rc.bottom});
    // As for the horizontal bar, an unchanged range needs no work, which also stops the relayouts
    // from repeating.
    if (v_bar_->GetScrollRange() != overflow) {
      const int old = v_bar_->GetScrollPos();
      v_bar_->SetScrollRange(std::abs(overflow));
      if (v_bar_->GetScrollRange() == 0) {
        v_bar_->SetVisible(false);
        v_bar_->SetScrollPos(0);
      }
      if (v_bar_->GetScrollPos() < old) relayout();
    }
  }
}

// Follows one finger at a time by its touch id. The range test relies on the touch event constants
// being consecutive, from touch down to the last of the further touches.
bool CContainerUI::TouchScroll(const UiEvent& event) {
  if (event.Type < kEventTouchDown || event.Type > kEventTouchUpMore) return false;
  // A touch event's lParam points at x, y and the touch id, 32 bits each.
  const auto* touch = reinterpret_cast<const int32_t*>(event.lParam);
  if (touch == nullptr) return false;
  const POINT pt{touch[0], touch[1]};
  const int id = touch[2];
  switch (event.Type) {
    case kEventTouchDown:
      // A further touch down while one is followed is used up but does not take over the drag.
      if (!touch_tracking_) {
        touch_tracking_ = true;
        touch_id_ = id;
        touch_last_ = pt;
        touch_distance_ = {0, 0};
        // Read here, not when the container is made: containers are made before the DPI is
        // known (members of windows, test fixtures).
        touch_threshold_ = CDPI::GetInstance()->ScaleY(20);
      }
      return true;
    case kEventTouchMove: {
      if (!touch_tracking_ || id != touch_id_) return false;
      const int dx = pt.x - touch_last_.x;
      const int dy = pt.y - touch_last_.y;
      ScrollBy(dx, dy);
      // Absolute steps are summed, so moving 12 forth and 12 back counts as 24 and passes a
      // threshold of 20, though the finger is back where it began.
      touch_distance_.cx += std::abs(dx);
      touch_distance_.cy += std::abs(dy);
      // Past the threshold the touch is a drag, not a tap.
      if ((touch_distance_.cx > touch_threshold_ || touch_distance_.cy > touch_threshold_) &&
          manager_ != nullptr) {
        manager_->CancelClick();
      }
      touch_last_ = pt;
      return true;
    }
    case kEventTouchUp:
      touch_tracking_ = false;
      touch_id_ = -1;
      touch_last_ = {-1, -1};
      // Returning false lets the release travel on to the ordinary event handling.
      return false;
    case kEventTouchDownMore:
      return true;
    case kEventTouchUpMore:
      if (!touch_tracking_ || id != touch_id_) return false;
      // The drag goes on with the other finger still down.
      if (manager_ != nullptr) {
        // The finger in slot 0 takes over, unless it is the one lifted; then slot 1 does.
        touch_id_ = manager_->GetTouchIdAt(manager_->IndexOfTouchId(id) == 0 ? 1 : 0);
      }
      return true;
    default:
      return false;
  }
}

// The vertical bar comes first. While it is shown and enabled it takes the wheel and the keys, and
// a key it does not know returns false without trying the horizontal bar.
bool CContainerUI::ScrollEvent(UiEvent& event) {
  if (TouchScroll(event)) return true;
  const bool key = event.Type == kEventKeyDown;
  const bool wheel = event.Type == kEventScrollWheel;
  if (!key && !wheel) return false;
  // The wheel record carries the delta in the high word and bit 0 set for a step toward the
  // user, which scrolls down.
  const bool wheel_down = (event.wParam & 1) != 0;
  if (Shown(v_bar_) && v_bar_->IsEnabled()) {
    if (wheel) {
      wheel_down ? LineDown() : LineUp();
      return true;
    }
    switch (event.chKey) {
      case VK_PRIOR:
        PageUp();
        return true;
      case VK_NEXT:
        PageDown();
        return true;
      case VK_END:
        EndDown();
        return true;
      case VK_HOME:
        HomeUp();
        return true;
      case VK_UP:
        LineUp();
        return true;
      case VK_DOWN:
        LineDown();
        return true;
      default:
        return false;
    }
  }
  // With no usable vertical bar, the same keys and the wheel move sideways: up is left and down is
  // right.
  if (Shown(h_bar_) && h_bar_->IsEnabled()) {
    if (wheel) {
      wheel_down ? LineRight() : LineLeft();
      return true;
    }
    switch (event.chKey) {
      case VK_PRIOR:
        PageLeft();
        return true;
      case VK_NEXT:
        PageRight();
        return true;
      case VK_END:
        EndRight();
        return true;
      case VK_HOME:
        HomeLeft();
        return true;
      case VK_UP:
        LineLeft();
        return true;
      case VK_DOWN:
        LineRight();
        return true;
      default:
        return false;
    }
  }
  return false;
}

RECT CContainerUI::ContentRect() const {
  RECT rc = InnerRect();
  if (Shown(v_bar_) && !v_bar_->IsFloat()) rc.right -= v_bar_->GetFixedWidth();
  if (Shown(h_bar_) && !h_bar_->IsFloat()) rc.bottom -= h_bar_->GetFixedHeight();
  return rc;
}

// A bar that is hidden on its own account is never painted. With auto-hide on, a visible one is
// painted while the mouse is inside the container or its thumb is hot, which keeps it up after the
// mouse has left.
bool CContainerUI::ShouldPaintBar(const CScrollBarBase* bar, const RECT& paint) const {
  if (!Shown(bar)) return false;
  RECT tmp;
  if (!IntersectRect(&tmp, &paint, &bar->GetPos())) return false;
  return mouse_inside_ || !scroll_auto_hidden_ || bar->IsThumbHot();
}

}  // namespace UiLib
