/*
 * Drives UI animations from one repeating timer: controllers register a step under a key, and a
 * tick calls the steps in key order and drops those that return false. The timer starts with the
 * first step and stops with the last. Progress comes from the manager's clock, not from counting
 * ticks, so a late tick skips ahead instead of slowing the run.
 */
#include "ui/UiLib/Animation/animation.h"

#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

namespace {

constexpr uint64_t kTickMs = 30;

}  // namespace

AnimationManager::AnimationManager(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return uint64_t(GetTickCount64()); };
}

void AnimationManager::Add(uintptr_t key, Step step) {
  steps_[key] = std::move(step);
  if (!IsRunning()) StartAnimation();
}

void AnimationManager::Remove(uintptr_t key) {
  if (steps_.erase(key) != 0 && steps_.empty()) Stop();
}

void AnimationManager::StartAnimation() {
  StartRepeat(kTickMs, [this] { Tick(); });
}

void AnimationManager::Tick() {
  // Walked by key rather than by iterator: a step may add or remove entries.
  for (auto it = steps_.begin(); it != steps_.end();) {
    const uintptr_t key = it->first;
    // A copy, since a step that removes its own entry would otherwise destroy the function it is
    // running in.
    const Step step = it->second;
    if (!step()) {
      auto done = steps_.find(key);
      if (done != steps_.end()) steps_.erase(done);
    }
    it = steps_.upper_bound(key);
  }
  if (steps_.empty()) Stop();
}

// The registered step points at this object, so it has to go first; the manager must still be
// alive here.
AnimationController::~AnimationController() { Stop(); }

void AnimationController::Register() {
  manager_->Add(Key(), [this] { return Step(); });
}

void AnimationController::Start() {
  start_tick_ = manager_->Now();
  paused_ = false;
  pause_tick_ = 0;
  Register();
}

void AnimationController::Stop() {
  manager_->Remove(Key());
  start_tick_ = 0;
}

bool AnimationController::IsRunning() const { return manager_->Contains(Key()); }

void AnimationController::Pause() {
  manager_->Remove(Key());
  paused_ = true;
  pause_tick_ = manager_->Now();
}

void AnimationController::Resume() {
  if (!paused_) return;
  paused_ = false;
  // Moving the start takes the paused time out: started at 1000, paused at 1200 and resumed at
  // 6200 gives 6000, so 200 has elapsed, as before.
  start_tick_ += manager_->Now() - pause_tick_;
  pause_tick_ = 0;
  Register();
}

bool AnimationCallbackController::Step() {
  if (!callback_) return true;
  const uint64_t elapsed = manager_->Now() - start_tick_;
  // A repeating run of no length has no phase to repeat: it ends like a single run.
  if (elapsed >= duration_ && (!repeat_ || duration_ == 0)) {
    callback_(1.0);
    return false;
  }
  // A zero duration has returned above, so the divisor is not 0 here.
  callback_(double(elapsed % duration_) / double(duration_));
  return true;
}

void InstallAnimationManagerMaker() {
  static const CPaintManagerUI::AnimationManagerMaker maker{
      []() -> AnimationManager* { return new AnimationManager(); },
      [](AnimationManager* manager) { delete manager; }};
  CPaintManagerUI::SetAnimationManagerMaker(&maker);
}

}  // namespace UiLib
