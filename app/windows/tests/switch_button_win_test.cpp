// The smart-spelling switch of the settings layout, in a window of the engine: its thumb over
// the five ticks, its clicks and its timer.
#include <gtest/gtest.h>

#include <chrono>

#include "app/windows/switch_button.h"
#include "app/windows/tests/companion_window.h"
#include "testing/wait.h"
#include "ui/UiLib/Core/paint/ui_event.h"

namespace pavoke::app {
namespace {

using UiLib::qvSwitchButtonUI;

class SwitchButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.HasPackages());
    ASSERT_NE(wnd_.Open({40, 620}), nullptr);
    sw_ = dynamic_cast<qvSwitchButtonUI*>(wnd_.Find(u"spell_plus_switch_btn"));
    ASSERT_NE(sw_, nullptr);
    // The plain switch: no indents.
    sw_->SetAttribute(u"indent", u"0,0");
  }
  int ThumbLeft() const { return sw_->GetThumbRect().left - sw_->GetPos().left; }
  UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(sw_); }
  void Tick() { qvSwitchButtonUI::AnimTimerProc(wnd_.GetHWND(), WM_TIMER, Id(), 0); }
  LPARAM At(POINT pt) { return MAKELPARAM(pt.x, pt.y); }
  POINT Centre() {
    const RECT r = sw_->GetPos();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  windowstest::CompanionEngine engine_{96};
  windowstest::CompanionWindow wnd_{GetWindowSpec(CompanionWindow::kSetting)};
  qvSwitchButtonUI* sw_ = nullptr;
};

TEST_F(SwitchButtonTest, ThumbStepsAcrossInFiveTicks) {
  ASSERT_EQ(sw_->GetPos().right - sw_->GetPos().left, 40);
  ASSERT_EQ(sw_->GetSwitchSize().cx, 18);
  EXPECT_EQ(ThumbLeft(), 0);
  sw_->SetCheck(true);
  EXPECT_EQ(sw_->GetProgress(), 0);
  std::vector<int> lefts{ThumbLeft()};
  for (int i = 0; i < 5; ++i) {
    Tick();
    lefts.push_back(ThumbLeft());
  }
  EXPECT_EQ(lefts, (std::vector<int>{0, 4, 8, 13, 17, 22}));
  EXPECT_EQ(sw_->GetProgress(), 100);
  // The last tick stopped the timer.
  EXPECT_FALSE(KillTimer(wnd_.GetHWND(), Id()));

  // Off again runs back from the right end, on the window's own timer this time.
  sw_->SetCheck(false);
  EXPECT_EQ(ThumbLeft(), 22);
  ASSERT_TRUE(testing::WaitFor("the switch at rest", std::chrono::seconds(5), [&] {
    windowstest::CompanionWindow::Pump();
    return sw_->GetProgress() == 100;
  }));
  EXPECT_EQ(ThumbLeft(), 0);
}

TEST_F(SwitchButtonTest, TheSameStateStartsNoAnimation) {
  sw_->SetCheck(false);
  EXPECT_EQ(sw_->GetProgress(), 100);
  EXPECT_FALSE(KillTimer(wnd_.GetHWND(), Id()));
  // The status attribute sets the state at once, without animating.
  sw_->SetAttribute(u"status", u"true");
  EXPECT_TRUE(sw_->GetCheck());
  EXPECT_EQ(sw_->GetProgress(), 100);
  EXPECT_EQ(ThumbLeft(), 22);
}

TEST_F(SwitchButtonTest, SizeAttributesKeepTheirRules) {
  sw_->SetAttribute(u"switchsize", u"-1,12");
  EXPECT_EQ(sw_->GetSwitchSize().cx, 18);
  sw_->SetAttribute(u"switchsize", u"12px,10");
  EXPECT_EQ(sw_->GetSwitchSize().cx, 12);
  EXPECT_EQ(sw_->GetSwitchSize().cy, 10);
}

TEST_F(SwitchButtonTest, ClicksOnButtonUpAndSpaceAndLeavesTheStateToTheWindow) {
  const POINT at = Centre();
  PostMessageW(wnd_.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, At(at));
  PostMessageW(wnd_.GetHWND(), WM_LBUTTONUP, 0, At(at));
  windowstest::CompanionWindow::Pump();
  EXPECT_EQ(wnd_.Count("click", "spell_plus_switch_btn"), 1);
  EXPECT_FALSE(sw_->GetCheck());

  UiLib::UiEvent space;
  space.Type = UiLib::kEventKeyDown;
  space.chKey = VK_SPACE;
  sw_->Event(space);
  EXPECT_EQ(wnd_.Count("click", "spell_plus_switch_btn"), 2);
  EXPECT_FALSE(sw_->GetCheck());

  // Disabled: no click, and the disabled images are the normal ones while none is set.
  sw_->SetEnabled(false);
  PostMessageW(wnd_.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, At(at));
  PostMessageW(wnd_.GetHWND(), WM_LBUTTONUP, 0, At(at));
  windowstest::CompanionWindow::Pump();
  sw_->Event(space);
  EXPECT_EQ(wnd_.Count("click", "spell_plus_switch_btn"), 2);
}

TEST_F(SwitchButtonTest, ATimerOutlivingItsSwitchNeverReachesIt) {
  sw_->SetCheck(true);
  const UINT_PTR id = Id();
  // The switch goes while its animation runs: its timer goes with it.
  auto* parent = static_cast<UiLib::CContainerUI*>(sw_->GetParent());
  parent->SetDelayedDestroy(false);
  ASSERT_TRUE(parent->Remove(sw_));
  sw_ = nullptr;
  EXPECT_FALSE(KillTimer(wnd_.GetHWND(), id));
  // A tick that was already queued finds no switch and touches nothing.
  qvSwitchButtonUI::AnimTimerProc(wnd_.GetHWND(), WM_TIMER, id, 0);
  windowstest::CompanionWindow::Pump();
}

}  // namespace
}  // namespace pavoke::app
