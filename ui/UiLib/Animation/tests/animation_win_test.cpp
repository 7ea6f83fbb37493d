/*
 * Checks animation progress, pausing, repeating and the timer's lifetime. The fixture's tests move
 * now_ and call Tick themselves; they pump no messages, so the real timer that Start sets cannot
 * add ticks and the progress values are exact. The last two tests use managers with the default
 * clock: one pumps messages until a run ends, the other checks how paint managers get their
 * animation manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ui/UiLib/Animation/animation.h"
#include "ui/UiLib/Animation/tests/pump_messages.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {
namespace {

// Animation time comes from this clock; the manager's ticks are run by hand.
class Animation : public ::testing::Test {
 protected:
  // The lambda reads now_ when called, not when stored, so it may be set up before now_ is
  // initialised.
  AnimationManager manager_{[this] { return now_; }};
  uint64_t now_ = 1000;
  std::vector<double> seen_;
};

TEST_F(Animation, ProgressRisesEndsAtExactlyOneAndStopsTheTimer) {
  AnimationCallbackController run(&manager_, [this](double p) { seen_.push_back(p); });
  run.SetDuration(800);
  run.Start();
  EXPECT_TRUE(run.IsRunning());
  EXPECT_TRUE(manager_.IsRunning());
  // Tick 26 is at 780 of 800 and tick 27 at 810, which ends the run; 40 just bounds the loop
  // should it not end.
  for (int i = 0; i < 40 && run.IsRunning(); ++i) {
    now_ += 30;
    manager_.Tick();
  }
  ASSERT_GE(seen_.size(), 2u);
  EXPECT_NEAR(seen_.front(), 30.0 / 800, 1e-9);
  for (size_t i = 1; i < seen_.size(); ++i) EXPECT_GT(seen_[i], seen_[i - 1]);
  EXPECT_EQ(seen_.back(), 1.0);
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), 1.0), 1);
  EXPECT_FALSE(run.IsRunning());
  EXPECT_FALSE(manager_.IsRunning());  // the last animation took the timer with it

  run.Start();  // another start starts the timer again
  EXPECT_TRUE(manager_.IsRunning());
  run.Stop();
  EXPECT_FALSE(manager_.IsRunning());
}

TEST_F(Animation, PausedTimeDoesNotCount) {
  AnimationCallbackController run(&manager_, [this](double p) { seen_.push_back(p); });
  run.SetDuration(800);
  run.SetRepeat(true);
  run.Start();
  now_ += 200;
  manager_.Tick();
  run.Pause();
  EXPECT_TRUE(run.IsPaused());
  EXPECT_FALSE(run.IsRunning());
  now_ += 5000;
  manager_.Tick();  // not registered: nothing
  run.Resume();
  manager_.Tick();
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0], 0.25);
  EXPECT_EQ(seen_[1], 0.25);
  // The resume moved the start from 1000 to 6000, so the clock is now exactly 800 past it, and 800
  // % 800 is 0.
  now_ += 600;  // a repeating run starts again at 0
  manager_.Tick();
  EXPECT_EQ(seen_.back(), 0.0);
  EXPECT_TRUE(run.IsRunning());

  const uint64_t before = now_;
  // Without the paused check, this would push the start forward by the whole clock value, as
  // pause_tick_ is back at 0.
  run.Resume();  // not paused: nothing changes
  now_ = before + 400;
  manager_.Tick();
  EXPECT_EQ(seen_.back(), 0.5);
}

TEST_F(Animation, RepeatingRunOfNoLengthEndsAtOne) {
  AnimationCallbackController run(&manager_, [this](double p) { seen_.push_back(p); });
  // No duration is set: the test relies on the default being 0.
  run.SetRepeat(true);
  run.Start();
  now_ += 30;
  manager_.Tick();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0], 1.0);
  EXPECT_FALSE(run.IsRunning());
}

TEST_F(Animation, PlainControllerEndsAtItsFirstTickAndStepsMayStopOthers) {
  AnimationController plain(&manager_);
  AnimationCallbackController other(&manager_, [this](double p) { seen_.push_back(p); });
  AnimationCallbackController stopper(&manager_, [&](double) { other.Stop(); });
  other.SetDuration(100);
  stopper.SetDuration(100);
  plain.Start();
  other.Start();
  stopper.Start();
  // Steps run in key order, so other may or may not be called before stopper removes it; seen_ is
  // therefore left unchecked. The clock has not moved, which keeps stopper at progress 0 and
  // running.
  manager_.Tick();
  EXPECT_FALSE(plain.IsRunning());
  EXPECT_FALSE(other.IsRunning());
  EXPECT_TRUE(stopper.IsRunning());
}

TEST(AnimationTimer, RunsOnTheRealTimerToExactlyOne) {
  AnimationManager manager;
  std::vector<double> seen;
  AnimationCallbackController run(&manager, [&](double p) { seen.push_back(p); });
  run.SetDuration(150);
  run.Start();
  ASSERT_TRUE(testing::PumpMessages(5000, [&] { return !run.IsRunning(); }));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 1.0);
  EXPECT_FALSE(manager.IsRunning());
}

TEST(WindowAnimationClock, EachManagerMakesOneOnceTheMakerIsInstalled) {
  CPaintManagerUI before;
  EXPECT_EQ(before.GetAnimationManager(), nullptr);
  InstallAnimationManagerMaker();
  CPaintManagerUI a, b;
  AnimationManager* clock = a.GetAnimationManager();
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(a.GetAnimationManager(), clock);
  EXPECT_NE(b.GetAnimationManager(), clock);
  // Declared after the paint managers and so destroyed before them: its destructor still calls
  // into the clock.
  AnimationCallbackController run(clock, [](double) {});
  run.SetDuration(100);
  run.Start();
  EXPECT_TRUE(clock->IsRunning());
  // The maker is shared by the whole process, so it is taken away again here.
  CPaintManagerUI::SetAnimationManagerMaker(nullptr);
  EXPECT_EQ(before.GetAnimationManager(), nullptr);
  EXPECT_EQ(a.GetAnimationManager(), clock);  // a made clock stays
}

}  // namespace
}  // namespace UiLib
