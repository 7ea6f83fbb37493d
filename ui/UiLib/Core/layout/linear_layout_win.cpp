/*
 * Gives a linear layout a strip along one edge that the mouse can drag to resize it. A press
 * inside the strip starts a capture and copies item_ to new_pos_. Each accepted move then goes
 * through DragTo, which changes new_pos_ and the fixed extent, and the release copies new_pos_
 * back to item_. In immediate mode the moves reach item_ at once. Otherwise the layout joins the
 * manager's post-paint list for the length of the drag, and DoPostPaint draws the strip where it
 * would land.
 */
#include <algorithm>
#include <string_view>

#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/layout/linear_layout_ui.h"

#include <typeinfo>

#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

namespace {

// The tracking strip: black at two thirds.
constexpr uint32_t kTrackingColor = 0xAA000000;

}  // namespace

CLinearLayoutUI::~CLinearLayoutUI() {
  // A layout destroyed mid-drag must not stay on the manager's post-paint list.
  if (IsCaptured() && !immediate_ && manager_ != nullptr) manager_->RemovePostPaint(this);
}

uint32_t CLinearLayoutUI::GetControlFlags() const {
  uint32_t flags = CContainerUI::GetControlFlags();
  // Set under the same two conditions that let DoEvent start a drag.
  if (IsEnabled() && sep_ != 0) flags |= 2;
  return flags;
}

void CLinearLayoutUI::SetSepImmMode(bool immediate) {
  if (immediate_ == immediate) return;
  // The entry has to go while immediate_ still holds the old mode, because DoEvent skips
  // RemovePostPaint on release once the mode is immediate.
  if (IsCaptured() && !immediate_ && manager_ != nullptr) manager_->RemovePostPaint(this);
  immediate_ = immediate;
}

RECT CLinearLayoutUI::GetThumbRect(bool use_new_pos) const {
  const RECT& b = use_new_pos && IsCaptured() ? static_cast<const RECT&>(new_pos_) : item_;
  if (vertical_) {
    // The sign of sep_ picks the edge. With top 0 and bottom 100, a sep_ of 4 gives the strip 96
    // to 100, and -4 gives 0 to 4. The vertical strip is cut off at the box.
    return sep_ >= 0 ? RECT{b.left, std::max<LONG>(b.bottom - sep_, b.top), b.right, b.bottom}
                     : RECT{b.left, b.top, b.right, std::min<LONG>(b.top - sep_, b.bottom)};
  }
  return sep_ >= 0 ? RECT{b.right - sep_, b.top, b.right, b.bottom}
                   : RECT{b.left, b.top, b.left - sep_, b.bottom};
}

void CLinearLayoutUI::DoEvent(UiEvent& event) {
  if (sep_ == 0) {
    CContainerUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case kEventButtonDown:
      if (IsEnabled()) {
        const RECT thumb = GetThumbRect(false);
        if (PtInRect(&thumb, event.ptMouse)) {
          drag_state_ |= kCaptured;
          last_mouse_ = event.ptMouse;
          // Starting from item_ means that a release without any move writes the same rectangle
          // back.
          new_pos_ = item_;
          if (!immediate_ && manager_ != nullptr) manager_->AddPostPaint(this);
          return;
        }
      }
      break;
    case kEventButtonUp:
      if (IsCaptured()) {
        item_ = new_pos_;
        drag_state_ &= ~kCaptured;
        if (!immediate_ && manager_ != nullptr) manager_->RemovePostPaint(this);
        NeedParentUpdate();
        return;
      }
      break;
    case kEventMouseMove:
      if (IsCaptured()) {
        DragTo(event.ptMouse);
        return;
      }
      break;
    case kEventSetCursor:
      if (IsEnabled()) {
        const RECT thumb = GetThumbRect(false);
        if (PtInRect(&thumb, event.ptMouse)) {
          // IDC_SIZENS and IDC_SIZEWE.
          SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(vertical_ ? 32645 : 32644)));
          return;
        }
      }
      break;
    default:
      break;
  }
  CContainerUI::DoEvent(event);
}

void CLinearLayoutUI::DragTo(const POINT& pt) {
  const int at = vertical_ ? pt.y : pt.x;
  const int d = at - (vertical_ ? last_mouse_.y : last_mouse_.x);
  // Updated even for a move that is dropped below, so each d is the step since the last event.
  last_mouse_ = pt;
  // Both edge references point into this copy, so an early return leaves new_pos_ as it was.
  CUiRect c = new_pos_;
  LONG& near_edge = vertical_ ? c.top : c.left;
  LONG& far_edge = vertical_ ? c.bottom : c.right;
  const int old_near = near_edge;
  const int old_far = far_edge;
  // A move that has not yet carried the pointer past the strip is dropped, so the strip
  // stays under the pointer when the drag comes back from beyond a limit.
  if (sep_ >= 0) {
    // With the strip at 96 to 100, a move right that ends at 90 is dropped, while one that ends at
    // 97 counts.
    if ((d > 0 && at < old_far - sep_) || (d < 0 && at > old_far)) return;
    far_edge += d;
  } else {
    if ((d > 0 && at < old_near) || (d < 0 && at > old_near - sep_)) return;
    near_edge += d;
  }
  auto set_extent = [&](int extent) {
    if (sep_ >= 0) {
      far_edge = near_edge + extent;
    } else {
      near_edge = far_edge - extent;
    }
  };
  const int old_extent = old_far - old_near;
  const int lowest = vertical_ ? GetMinHeight() : GetMinWidth();
  const int highest = vertical_ ? GetMaxHeight() : GetMaxWidth();
  // With a minimum of 50, a step of -20 from 60 gives 40 and is set to 50. The next step inwards
  // finds the old extent at the limit and changes nothing.
  if (far_edge - near_edge <= lowest) {
    if (old_extent <= lowest) return;
    set_extent(lowest);
  }
  if (far_edge - near_edge >= highest) {
    if (old_extent >= highest) return;
    set_extent(highest);
  }
  // Taken before new_pos_ changes, so the area holds the strip drawn by the previous move and
  // repainting erases it.
  CUiRect area = GetThumbRect(true);
  new_pos_ = c;
  (vertical_ ? fixed_height_ : fixed_width_) = far_edge - near_edge;
  if (immediate_) {
    item_ = c;
    NeedParentUpdate();
    return;
  }
  area.Join(GetThumbRect(true));
  area.Join(GetThumbRect(false));
  if (manager_ != nullptr) manager_->Invalidate(area);
}

void CLinearLayoutUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (std::u16string_view(name) == u"sepimm") {
    SetSepImmMode(std::u16string_view(value) == u"true");
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

void CLinearLayoutUI::DoPostPaint(HDC dc, const RECT& paint) {
  if (!IsCaptured() || immediate_) return;
  if (ControlGdiHelpers* gdi = GetControlGdiHelpers()) {
    gdi->DrawColor(dc, GetThumbRect(true), kTrackingColor);
  }
}

bool CLinearLayoutUI::IsBlank() const {
  // Subclasses may draw on their own.
  if (typeid(*this) != typeid(CVerticalLayoutUI) && typeid(*this) != typeid(CHorizontalLayoutUI)) {
    return false;
  }
  if (!HasNoOwnLook() || GetVerticalScrollBar() != nullptr || GetHorizontalScrollBar() != nullptr) {
    return false;
  }
  // Hidden children draw nothing, so they do not count.
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItemAt(i)->IsShown()) return false;
  }
  return true;
}

}  // namespace UiLib
