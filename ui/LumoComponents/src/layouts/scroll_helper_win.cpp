/*
 * Turns wheel notches into a signed velocity and a number of steps, and moves the owner's scroll
 * position by a shrinking amount on each timer tick. HandleEvent sets the state and starts the
 * timer; the owner must pass the resulting timer events to OnTick, which counts the steps down and
 * ends the scroll. A positive velocity moves towards the top, a negative one towards the bottom.
 */
#include "ui/LumoComponents/src/layouts/scroll_helper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/UiLib/Core/paint/paint_manager.h"

namespace lumo {

using UiLib::UiEvent;

ScrollHelper::ScrollHelper(UiLib::CContainerUI* owner, ScrollHelperDelegate* delegate,
                           int wheel_step, int max_velocity, int period_ms)
    : wheel_step_(wheel_step),
      max_velocity_(max_velocity),
      owner_(owner),
      delegate_(delegate),
      period_ms_(period_ms) {}

ScrollHelper::~ScrollHelper() { Stop(); }

void ScrollHelper::StartTimer() {
  UiLib::CPaintManagerUI* manager = owner_->GetManager();
  if (manager == nullptr) return;
  // A running timer is restarted so the next tick is a full period away.
  manager->KillTimer(owner_, kTimerId);
  timer_running_ = manager->SetTimer(owner_, kTimerId, static_cast<UINT>(period_ms_));
}

void ScrollHelper::Stop() {
  if (!timer_running_) return;
  // Clearing the flag makes repeated calls harmless, which matters because the owner, OnTick and
  // the destructor all call this.
  timer_running_ = false;
  if (owner_->GetManager() != nullptr) owner_->GetManager()->KillTimer(owner_, kTimerId);
}

bool ScrollHelper::HandleEvent(const UiEvent& event) {
  switch (event.Type) {
    case UiLib::kEventScrollWheel: {
      // Speed left at this point of the decay; velocity_ itself keeps the starting value. With
      // velocity 8 and 4 of 8 steps left it is 4.
      const double current =
          total_steps_ > 0 ? static_cast<double>(remaining_steps_) / total_steps_ * velocity_ : 0.0;
      const int direction = LOWORD(event.wParam);
      const int delta = static_cast<int16_t>(HIWORD(event.wParam));
      const double kick = static_cast<double>(std::abs(delta)) * wheel_step_ / 120;
      if (direction == SB_LINEUP) {
        if (owner_->GetScrollPos().cy == 0) {
          NotifyTopReached();
          return true;
        }
        // Turning round counts the notch one and a half times so that the reversal takes hold
        // quickly: a kick of 8 down against a remaining 4 up gives 4 - 12 = -8.
        velocity_ = velocity_ < 0 ? static_cast<int>(kick * 1.5 + current)
                                  : static_cast<int>(current + kick);
      } else if (direction == SB_LINEDOWN) {
        velocity_ = velocity_ > 0 ? static_cast<int>(current - kick * 1.5)
                                  : static_cast<int>(current - kick);
      }
      velocity_ = std::clamp(velocity_, -max_velocity_, max_velocity_);
      // The root is cut to a whole number before the multiplication: a velocity of 8 gives 2 * 4 =
      // 8 steps, one of 60 gives 28.
      total_steps_ = remaining_steps_ = static_cast<uint32_t>(std::sqrt(std::abs(velocity_))) * 4;
      scrolling_ = true;
      StartTimer();
      // Sent for each accepted notch, also while a scroll is already running.
      NotifyScrollBegin();
      return true;
    }
    case UiLib::kEventTouchDown:
    case UiLib::kEventTouchDownMore:
      velocity_ = 0;
      total_steps_ = remaining_steps_ = 0;
      scrolling_ = false;
      Stop();
      NotifyScrollEnd();
      owner_->Invalidate();
      // Reported as unused so that the owner still handles the touch itself.
      return false;
    case UiLib::kEventTouchUp:
      velocity_ = 0;
      total_steps_ = remaining_steps_ = 0;
      scrolling_ = true;
      // With no steps left, the next tick goes straight to the end branch and sends the scroll-end
      // notice.
      StartTimer();
      return false;
    default:
      return false;
  }
}

void ScrollHelper::OnTick() {
  if (remaining_steps_ == 0) {
    velocity_ = 0;
    total_steps_ = 0;
    scrolling_ = false;
    Stop();
    NotifyScrollEnd();
    owner_->Invalidate();
    return;
  }
  --remaining_steps_;
  const SIZE pos = owner_->GetScrollPos();
  // remaining_steps_ is lowered first, so a velocity of 8 over 8 steps moves 7, 6, 5 and so on
  // down to 0. The division is sound because total_steps_ is set together with remaining_steps_
  // and is not 0 here.
  const int d = static_cast<int>(static_cast<double>(remaining_steps_) / total_steps_ * velocity_);
  // At either end the position stays put but the steps still run out, so the end notice follows.
  if (d > 0 && pos.cy != 0) {
    owner_->SetScrollPos({pos.cx, pos.cy - d});
  } else if (d < 0 && pos.cy != owner_->GetScrollRange().cy) {
    owner_->SetScrollPos({pos.cx, pos.cy - d});
  }
}

void ScrollHelper::NotifyTopReached() {
  if (delegate_ != nullptr) delegate_->OnTopReached();
}

void ScrollHelper::NotifyScrollEnd() {
  if (delegate_ != nullptr) delegate_->OnScrollEnd();
}

void ScrollHelper::NotifyScrollBegin() {
  if (delegate_ != nullptr) delegate_->OnScrollBegin();
}

}  // namespace lumo
