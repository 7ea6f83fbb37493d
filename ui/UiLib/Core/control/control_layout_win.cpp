/*
 * Places and measures a control, routes its events and keeps its fixed size in step with a scale.
 * Measure settles the size and clears need_measure_; SetPos, which measures first while that flag
 * is set, stores the rectangle, tells the size delegates and invalidates the affected area. Events
 * go to the OnEvent delegates first, then to the default handling, and climb to the parent when
 * left unhandled.
 */
#include <algorithm>

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

void CControlUI::SetPos(RECT rc) {
  if (need_measure_) MeasureRect(rc);
  rc.right = std::max(rc.right, rc.left);
  rc.bottom = std::max(rc.bottom, rc.top);
  // The old rectangle is kept so that the area the control leaves is repainted with the new one;
  // on first placement it is empty and only rc counts.
  CUiRect invalid = IsRectEmpty(&item_) ? rc : item_;
  item_ = rc;
  if (manager_ == nullptr) return;
  // A size delegate may move the control again; it is told only once.
  if (!in_size_notification_) {
    in_size_notification_ = true;
    if (OnSize.HasDelegates()) OnSize.Invoke(this);
    in_size_notification_ = false;
  }
  if (float_ && parent_ != nullptr) {
    const RECT& p = parent_->GetPos();
    // A negative offset is measured from the parent's right or bottom edge: with the parent's
    // right at 500 and the item's at 480, fixed_x_ becomes -20.
    fixed_x_ = fixed_x_ < 0 ? item_.right - p.right : item_.left - p.left;
    fixed_y_ = fixed_y_ < 0 ? item_.bottom - p.bottom : item_.top - p.top;
    fixed_width_ = item_.right - item_.left;
    fixed_height_ = item_.bottom - item_.top;
  }
  need_update_ = false;
  invalid.Join(item_);
  // Cuts the dirty area down to what every ancestor shows; once nothing is left, no repaint is
  // requested.
  for (CControlUI* p = parent_; p != nullptr; p = p->GetParent()) {
    const RECT& ancestor = p->GetPos();
    if (!IntersectRect(&invalid, &invalid, &ancestor)) return;
  }
  manager_->Invalidate(invalid);
}

SIZE CControlUI::Measure(SIZE available) {
  if (!IsVisible()) return {0, 0};
  if (max_width_ >= 1 && max_width_ < available.cx) available.cx = max_width_;
  if (max_height_ >= 1 && max_height_ < available.cy) available.cy = max_height_;
  if (width_mode_ == kSizeFixed && fixed_width_ >= 1) available.cx = fixed_width_;
  if (height_mode_ == kSizeFixed && fixed_height_ >= 1) available.cy = fixed_height_;
  SIZE s = EstimateSize(available);
  // The minimum is applied last and so wins over the maximum: a content width of 80 with max 100
  // and min 120 gives 120.
  if (width_mode_ == kSizeWrapContent)
    s.cx = std::max<LONG>(std::min<LONG>(s.cx, max_width_), min_width_);
  if (height_mode_ == kSizeWrapContent)
    s.cy = std::max<LONG>(std::min<LONG>(s.cy, max_height_), min_height_);
  need_measure_ = false;
  if (width_mode_ == kSizeWrapContent) fixed_width_ = s.cx;
  if (height_mode_ == kSizeWrapContent) fixed_height_ = s.cy;
  return {fixed_width_, fixed_height_};
}

void CControlUI::Uninit() {
  if (!initialized_) return;
  DoUninit();
  initialized_ = false;
}

void CControlUI::SetFocus() {
  if (manager_ != nullptr) manager_->SetFocus(this, true);
}

void CControlUI::CollectFocusable(CUiPtrArray* list) {
  if (list != nullptr && IsTabStop()) list->Add(this);
}

CControlUI* CControlUI::FindControl(FindControlProc proc, void* data, uint32_t flags) {
  if ((flags & kFindVisible) && !IsVisible()) return nullptr;
  if ((flags & kFindEnabled) && !IsEnabled()) return nullptr;
  // For a hit test, data must point to a POINT in the same coordinates as item_.
  if (flags & kFindHitTest) {
    if (!mouse_enabled_ || data == nullptr) return nullptr;
    if (!PtInRect(&item_, *static_cast<const POINT*>(data))) return nullptr;
  }
  return proc != nullptr ? proc(this, data) : nullptr;
}

void CControlUI::Event(UiEvent& event) {
  if (OnEvent.HasDelegates() && !OnEvent.Invoke(&event)) return;
  DoEvent(event);
}

void CControlUI::DoEvent(UiEvent& event) {
  switch (event.Type) {
    case kEventSetCursor:
      SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // IDC_ARROW
      return;
    case kEventSetFocus:
      focused_ = true;
      Invalidate();
      return;
    case kEventKillFocus:
      focused_ = false;
      Invalidate();
      return;
    case kEventTimer:
      if (manager_ != nullptr) {
        manager_->SendNotify(this, u"timer", event.wParam, event.lParam, false);
      }
      return;
    case kEventContextMenu:
      if (IsContextMenuUsed()) {
        if (manager_ != nullptr) {
          manager_->SendNotify(this, u"menu", event.wParam, event.lParam, false);
        }
        return;
      }
      break;
    default:
      break;
  }
  // Calls DoEvent rather than Event, so the parent's OnEvent delegates are not asked about an
  // event passed up.
  if (parent_ != nullptr) parent_->DoEvent(event);
}

// Sizes are computed from the ones recorded at the first call, so repeated changes do not pile up
// rounding losses: width 100 recorded at factor 1.0 gives 150 at scale 1.5, then 125 at 1.25.
void CControlUI::SetScale(float scale) {
  if (!scale_) {
    scale_ = std::make_unique<ScaleRecord>(
        ScaleRecord{fixed_width_, fixed_height_, CDPI::GetInstance()->GetScale(), scale});
  }
  scale_->current = scale;
  if (width_mode_ != kSizeWrapContent && fixed_width_ != 0) {
    SetFixedWidth(static_cast<int>(scale_->width * scale / scale_->factor));
  }
  if (height_mode_ != kSizeWrapContent && fixed_height_ != 0) {
    SetFixedHeight(static_cast<int>(scale_->height * scale / scale_->factor));
  }
}

float CControlUI::GetControlScale() const {
  return scale_ ? scale_->current : CDPI::GetInstance()->GetScale();
}

void CControlUI::SetPosScaled(RECT rect) { SetPos(CDPI::GetInstance()->ScaleRect(&rect)); }

}  // namespace UiLib
