// Smooth wheel scrolling for a container: a wheel notch gives the content a velocity that
// decays linearly over a few ticks of a 30-ms timer of the owner's window.
#pragma once

#include <cstdint>

#include "ui/UiLib/Core/control/container_ui.h"

namespace lumo {

class ScrollHelperDelegate {
 public:
  virtual void OnTopReached() = 0;
  virtual void OnScrollEnd() = 0;
  virtual void OnScrollBegin() = 0;

 protected:
  ~ScrollHelperDelegate() = default;
};

class ScrollHelper {
 public:
  // The owner's timer id for the ticks; the owner hands its timer events with this id to
  // OnTick.
  static constexpr UINT kTimerId = 0x5C01;

  ScrollHelper(UiLib::CContainerUI* owner, ScrollHelperDelegate* delegate, int wheel_step,
               int max_velocity, int period_ms);
  virtual ~ScrollHelper();

  // The wheel starts or speeds up a scroll; a touch down stops it, a touch up ends it on the
  // next tick. True when the event was used up.
  virtual bool HandleEvent(const UiLib::UiEvent& event);
  virtual void NotifyTopReached();
  virtual void NotifyScrollEnd();
  virtual void NotifyScrollBegin();

  void OnTick();
  // Stops the ticks; the owner calls it before it goes away.
  void Stop();

  int GetVelocity() const { return velocity_; }
  bool IsScrolling() const { return scrolling_; }
  bool IsTimerRunning() const { return timer_running_; }

 private:
  void StartTimer();

  int velocity_ = 0;
  uint32_t total_steps_ = 0;
  uint32_t remaining_steps_ = 0;
  int wheel_step_;
  int max_velocity_;
  bool scrolling_ = false;
  UiLib::CContainerUI* owner_;
  ScrollHelperDelegate* delegate_;
  int period_ms_;
  bool timer_running_ = false;
};

}  // namespace lumo
