// Time-driven animations on one shared clock per window: the animation manager is a repeating
// 30 ms UI timer that calls every registered step on each tick, and each controller is one
// animation that can start, stop, pause and resume. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "ui/UiLib/Animation/ui_timer.h"

namespace UiLib {

class AnimationManager : public UITimer {
 public:
  using Step = std::function<bool()>;  // false: the animation is done
  using Clock = std::function<uint64_t()>;

  // The clock gives milliseconds; the system's tick count by default.
  explicit AnimationManager(Clock clock = {});

  // Replaces an earlier step of the key; starts the timer when it is not running.
  void Add(uintptr_t key, Step step);
  // The timer stops with the last step.
  void Remove(uintptr_t key);
  bool Contains(uintptr_t key) const { return steps_.count(key) != 0; }
  void StartAnimation();
  // Runs every step in key order, drops those that are done, and stops the timer when none
  // is left. Steps may add and remove steps while it runs.
  void Tick();
  uint64_t Now() const { return clock_(); }

 private:
  Clock clock_;
  std::map<uintptr_t, Step> steps_;
};

class AnimationController {
 public:
  explicit AnimationController(AnimationManager* manager) : manager_(manager) {}
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;
  virtual ~AnimationController();
  // One tick; false ends the animation. A plain controller ends at its first tick.
  virtual bool Step() { return false; }

  // From any state: the animation counts from now.
  void Start();
  void Stop();
  bool IsRunning() const;
  void Pause();
  // Only when paused; the paused time does not count.
  void Resume();
  bool IsPaused() const { return paused_; }
  void SetDuration(uint64_t ms) { duration_ = ms; }
  void SetRepeat(bool repeat) { repeat_ = repeat; }

 protected:
  uintptr_t Key() const { return reinterpret_cast<uintptr_t>(this); }
  void Register();

  AnimationManager* manager_;
  uint64_t duration_ = 0;
  bool repeat_ = false;
  bool paused_ = false;
  uint64_t start_tick_ = 0;
  uint64_t pause_tick_ = 0;
};

// Hands the progress in [0, 1] to a callback on every tick: a single run ends with exactly
// 1.0; a repeating one runs from 0 towards 1 again every duration. A repeating controller
// with duration 0 ends with 1.0 like a single run.
class AnimationCallbackController : public AnimationController {
 public:
  AnimationCallbackController(AnimationManager* manager, std::function<void(double)> callback)
      : AnimationController(manager), callback_(std::move(callback)) {}
  bool Step() override;

 private:
  std::function<void(double)> callback_;
};

// Lets every paint manager make its window's animation clock on first request.
void InstallAnimationManagerMaker();

}  // namespace UiLib
