/*
 * Tracks a drag through idle, pressed and dragging: Begin records the press, Update grows the
 * rectangle and End resets it. Repaints go through the callback, and only once dragging has
 * started.
 */
#include "ui/UiLib/Core/window/region_selection_manager.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ui/UiLib/Core/base/dpi.h"

namespace UiLib {

RegionSelectionManager::RegionSelectionManager(InvalidateCallback invalidate)
    : invalidate_(std::move(invalidate)) {}

// Leaves bounds_ alone, so bounds set before Begin still apply to the drag.
void RegionSelectionManager::Clear() {
  start_ = current_ = CUiPoint();
  drag_rect_ = clamped_rect_ = CUiRect();
}

void RegionSelectionManager::Begin(POINT pt) {
  Clear();
  start_ = pt;
  state_ = kPressed;
}

void RegionSelectionManager::Update(POINT pt) {
  if (state_ == kIdle) return;
  // GetKeyState is negative while the button is down, so a release the window never saw ends the
  // selection here.
  if (GetKeyState(VK_LBUTTON) >= 0) {
    End();
    return;
  }
  current_ = pt;
  if (state_ != kDragging) {
    CDPI* dpi = CDPI::GetInstance();
    // Either axis is enough, and the distance must be exceeded: if ScaleX gives 10, a move from x
    // 100 to 110 stays pressed and 111 starts the drag.
    if (std::abs(current_.x - start_.x) > dpi->ScaleX(10) ||
        std::abs(current_.y - start_.y) > dpi->ScaleY(10)) {
      state_ = kDragging;
    } else {
      return;
    }
  }
  // The old area is repainted before it is overwritten, or a shrinking selection would leave its
  // trail.
  if (invalidate_) invalidate_(clamped_rect_);
  drag_rect_ = CUiRect(std::min(start_.x, current_.x), std::min(start_.y, current_.y),
                       std::max(start_.x, current_.x), std::max(start_.y, current_.y));
  clamped_rect_ = CUiRect(
      std::max(drag_rect_.left, bounds_.left), std::max(drag_rect_.top, bounds_.top),
      std::min(drag_rect_.right, bounds_.right), std::min(drag_rect_.bottom, bounds_.bottom));
  vertical_edge_ = current_.y <= bounds_.top ? 3 : current_.y >= bounds_.bottom ? 4 : 5;
  horizontal_edge_ = current_.x <= bounds_.left ? 2 : current_.x >= bounds_.right ? 1 : 5;
  if (invalidate_) invalidate_(clamped_rect_);
}

void RegionSelectionManager::End() {
  // Must precede Clear, which zeroes the rectangle to repaint.
  if (state_ == kDragging && invalidate_) invalidate_(clamped_rect_);
  state_ = kIdle;
  Clear();
}

CUiRect RegionSelectionManager::GetSelectionRect() const {
  return state_ == kDragging ? clamped_rect_ : CUiRect();
}

}  // namespace UiLib
