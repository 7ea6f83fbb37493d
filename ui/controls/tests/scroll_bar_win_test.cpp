/*
 * Drives a scroll bar with hand-made mouse, timer and wheel events and checks the rectangles and
 * scroll positions that result. The bar hangs on a fake paint manager that records notifications
 * and timers, so no window is needed and time passes only when a test sends a tick. Rectangles
 * follow from the position, the range and the scroll position, and a drag shows in the scroll
 * position only after a tick. The screen dpi and the scroll bar factory are shared by the whole
 * process, so tests that change them depend on their being put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "ui/controls/scroll_bar.h"

namespace UiLib {
namespace {

// The wparam carries the timer's id in a tick and the packed wheel movement in a wheel event.
UiEvent At(int type, int x, int y, WPARAM wparam = 0) {
  UiEvent e{type};
  e.ptMouse = {x, y};
  e.wParam = wparam;
  return e;
}

class ScrollBar : public ::testing::Test {
 protected:
  // At 96 dpi a length in an attribute equals its pixels, which the numbers in the tests rely on.
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    bar_ = std::make_unique<CScrollBarUI>();
    bar_->SetManager(&manager_, nullptr, false);
  }
  // The bar goes while its manager is still alive. Clearing the factory keeps a registration made
  // in one test from reaching the next.
  void TearDown() override {
    bar_.reset();
    SetScrollBarFactory(nullptr);
  }
  int ScrollNotes() const {
    int n = 0;
    for (const auto& note : manager_.notifications) n += std::get<1>(note) == u"scroll";
    return n;
  }

  testing::FakePaintManager manager_;
  std::unique_ptr<CScrollBarUI> bar_;
};

TEST_F(ScrollBar, ThumbLengthFollowsTheRangeAndItsMinimum) {
  EXPECT_EQ(bar_->GetFixedWidth(), 16);
  bar_->SetAttribute(u"range", u"300");
  bar_->SetPos({0, 0, 16, 200});
  // K = 168; 200 x 168 / 500 = 67, raised to the 80 of a vertical bar.
  EXPECT_EQ(bar_->GetThumbRect().top, 16);
  EXPECT_EQ(bar_->GetThumbRect().bottom, 96);
  EXPECT_EQ(bar_->GetButton2Rect().top, 184);
  bar_->SetScrollPos(300);
  // At the end of the range the thumb touches button 2, whose top is 200 - 16 = 184.
  EXPECT_EQ(bar_->GetThumbRect().bottom, 184);

  CScrollBarUI horizontal;
  horizontal.SetHorizontal(true);
  EXPECT_EQ(horizontal.GetFixedHeight(), 16);
  horizontal.SetScrollRange(300);
  horizontal.SetPos({0, 0, 200, 16});
  // The same sizes lying down keep the proportional 67: the 80 minimum is not applied to a
  // horizontal bar.
  EXPECT_EQ(horizontal.GetThumbRect().right - horizontal.GetThumbRect().left, 67);
  EXPECT_EQ(horizontal.GetThumbRect().bottom, 16);
}

// A vertical track shorter than twice the 80-px minimum shrinks the minimum to half the track:
// the thumb fits and travels at least half the track from one end of the range to the other.
// From 160 px on, the minimum stands.
TEST_F(ScrollBar, TheMinimumThumbGivesWayToAShortTrack) {
  // Without buttons the track is the whole length of the bar.
  bar_->SetShowButton1(false);
  bar_->SetShowButton2(false);
  // The lengths sit on both sides of 80 and of 160, the point where half the track reaches the
  // minimum.
  for (int track : {20, 40, 79, 80, 81, 120, 159, 160, 161, 300}) {
    for (int range : {1, 40, 81, 5000}) {
      SCOPED_TRACE(::testing::Message() << "track " << track << ", range " << range);
      // Back to 0 before the range changes, so a position left from a longer range cannot lie
      // outside the new one, and the first rectangle is taken at the start.
      bar_->SetScrollPos(0);
      bar_->SetScrollRange(range);
      bar_->SetPos({0, 0, 8, track});
      const RECT first = bar_->GetThumbRect();
      const int length = first.bottom - first.top;
      // For a track of 40 and a range of 40 this is 1600 / 80 = 20. Both bounds below are then 20,
      // so the length is fixed exactly.
      const int proportional = track * track / (track + range);
      EXPECT_EQ(first.top, 0);
      EXPECT_LE(length, std::max(proportional, track / 2));
      EXPECT_GE(length, std::min(80, track / 2));
      if (track >= 160) EXPECT_GE(length, 80);
      bar_->SetScrollPos(range);
      const RECT last = bar_->GetThumbRect();
      EXPECT_EQ(last.bottom, track);
      EXPECT_EQ(last.top - first.top, track - length);
      // The subtraction rounds the half up for odd tracks: at 79 the thumb is at most 39 long and
      // so travels at least 40.
      if (proportional <= track / 2) EXPECT_GE(last.top - first.top, track - track / 2);
    }
  }
}

// Products of lengths and ranges of millions of pixels once wrapped around int.
TEST_F(ScrollBar, GeometryAndDraggingHoldAboveAMillionPixels) {
  bar_->SetScrollRange(3000000);
  bar_->SetScrollPos(1500000);
  bar_->SetPos({0, 0, 16, 2000000});
  // K = 1,999,968; n = 2,000,000 x K / 5,000,000; start = 16 + (K - n) / 2.
  EXPECT_EQ(bar_->GetThumbRect().top, 600006);
  EXPECT_EQ(bar_->GetThumbRect().bottom, 600006 + 799987);
  // The point lies inside the thumb, which spans 600,006 to 1,399,993, so the press starts a drag
  // of 100,000 pixels.
  UiEvent grab = At(kEventButtonDown, 8, 600100);
  bar_->Event(grab);
  UiEvent move = At(kEventMouseMove, 8, 700100);
  bar_->Event(move);
  UiEvent tick = At(kEventTimer, 0, 0, CScrollBarUI::kTimerId);
  bar_->Event(tick);
  // 100,000 x 3,000,000 / (2,000,000 - 799,987).
  EXPECT_EQ(bar_->GetScrollPos(), 1500000 + 249997);
  UiEvent release = At(kEventButtonUp, 8, 700100);
  bar_->Event(release);

  // The position is 5 short of the end and a line is 8, so adding first and limiting afterwards
  // would pass INT_MAX.
  bar_->SetScrollRange(INT_MAX);
  bar_->SetScrollPos(INT_MAX - 5);
  UiEvent line = At(kEventButtonDown, 8, 1999990);
  bar_->Event(line);
  EXPECT_EQ(bar_->GetScrollPos(), INT_MAX) << "a line forward stops at the end";
  bar_->Event(release);
}

TEST_F(ScrollBar, ShortBarsAndAnEmptyRange) {
  // Two 16-pixel buttons do not fit into 24, so each gets 12 and no room is left for a thumb.
  bar_->SetPos({0, 0, 16, 24});
  EXPECT_EQ(bar_->GetButton1Rect().bottom, 12);
  EXPECT_EQ(bar_->GetButton2Rect().top, 12);
  const RECT none = bar_->GetThumbRect();
  EXPECT_TRUE(none.left == 0 && none.top == 0 && none.right == 0 && none.bottom == 0);

  // With nothing to scroll the thumb fills the track from 16 to 184. It can still be captured, but
  // 50 pixels of drag times a range of 0 moves nothing.
  bar_->SetScrollRange(0);
  bar_->SetPos({0, 0, 16, 200});
  EXPECT_EQ(bar_->GetThumbRect().top, 16);
  EXPECT_EQ(bar_->GetThumbRect().bottom, 184);
  UiEvent press = At(kEventButtonDown, 8, 100);
  bar_->Event(press);
  EXPECT_EQ(bar_->GetThumbState() & CScrollBarUI::kCaptured, CScrollBarUI::kCaptured);
  UiEvent move = At(kEventMouseMove, 8, 150);
  bar_->Event(move);
  UiEvent tick = At(kEventTimer, 0, 0, CScrollBarUI::kTimerId);
  bar_->Event(tick);
  EXPECT_EQ(bar_->GetScrollPos(), 0);
}

TEST_F(ScrollBar, HeldButtonRepeatsAfterFiveTicks) {
  bar_->SetScrollRange(300);
  bar_->SetScrollPos(100);
  bar_->SetPos({0, 0, 16, 200});
  UiEvent press = At(kEventButtonDown, 8, 8);
  // The press itself moves one line at once, from 100 to 92, and starts the timer.
  bar_->Event(press);
  EXPECT_EQ(bar_->GetScrollPos(), 92);
  EXPECT_EQ(manager_.timers.count({bar_.get(), CScrollBarUI::kTimerId}), 1u);
  // Five ticks pass without a move, then each one takes off 8. The press and these seven ticks
  // make the eight notifications counted below, the idle ticks included.
  const int expected[] = {92, 92, 92, 92, 92, 84, 76};
  for (int want : expected) {
    UiEvent tick = At(kEventTimer, 0, 0, CScrollBarUI::kTimerId);
    bar_->Event(tick);
    EXPECT_EQ(bar_->GetScrollPos(), want);
  }
  // Without an owner the bar reports every press and tick itself.
  EXPECT_EQ(ScrollNotes(), 8);
  UiEvent release = At(kEventButtonUp, 8, 8);
  bar_->Event(release);
  EXPECT_EQ(bar_->GetButton1State() & CScrollBarUI::kPushed, 0u);
  EXPECT_TRUE(manager_.timers.empty());

  // A press on the track pages toward the point; a thumb drag lands at the next tick.
  UiEvent track = At(kEventButtonDown, 8, 180);
  bar_->Event(track);
  // A page is the bar's length: 76 + 200 = 276.
  EXPECT_EQ(bar_->GetScrollPos(), 276);
  bar_->Event(release);
  bar_->SetScrollPos(0);
  UiEvent grab = At(kEventButtonDown, 8, 20);
  bar_->Event(grab);
  // 44 pixels over the 120 the bar is longer than its thumb.
  UiEvent drag = At(kEventMouseMove, 8, 64);
  bar_->Event(drag);
  EXPECT_EQ(bar_->GetScrollPos(), 0);
  UiEvent tick = At(kEventTimer, 0, 0, CScrollBarUI::kTimerId);
  bar_->Event(tick);
  EXPECT_EQ(bar_->GetScrollPos(), 44 * 300 / 120);
}

TEST_F(ScrollBar, LengthsScaleUnlessInPixels) {
  // 144 dpi is one and a half times 96, so 100 becomes 150 and 10 becomes 15, while a value ending
  // in px is taken as it is.
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  CScrollBarUI bar;
  bar.SetAttribute(u"range", u"100");
  EXPECT_EQ(bar.GetScrollRange(), 150);
  bar.SetAttribute(u"range", u"100px");
  EXPECT_EQ(bar.GetScrollRange(), 100);
  bar.SetAttribute(u"scrollbarsize", u"10");
  EXPECT_EQ(bar.GetFixedWidth(), 15);
  // Puts the shared dpi back for whatever runs next.
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
}

TEST_F(ScrollBar, AnOwnedBarDrivesItsContainer) {
  // Has to come before EnableScrollBar, which needs the factory to make the bar; the cast below
  // relies on its making a CScrollBarUI.
  RegisterScrollBar();
  CContainerUI container;
  container.SetManager(&manager_, nullptr, false);
  container.Add(new CControlUI);
  container.SetPos({0, 0, 100, 100});
  container.EnableScrollBar(true, false);
  auto* bar = static_cast<CScrollBarUI*>(container.GetVerticalScrollBar());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetOwner(), &container);
  bar->SetScrollRange(200);
  bar->SetPos({84, 0, 100, 100});
  UiEvent press = At(kEventButtonDown, 90, 95);  // button 2
  bar->Event(press);
  EXPECT_EQ(container.GetScrollPos().cy, 12);  // the container's line: the 12-pixel font
  EXPECT_EQ(ScrollNotes(), 1);                 // from the container, not the bar
  UiEvent release = At(kEventButtonUp, 90, 95);
  bar->Event(release);
  // The movement is in the high word. The cast to 16 bits keeps the sign of -120 from spreading
  // into the bits above it. One notch down adds one more line: 12 + 12 = 24.
  UiEvent wheel = At(kEventScrollWheel, 90, 50, (WPARAM(uint16_t(-120)) << 16) | 1);
  bar->Event(wheel);  // the bar hands the wheel to its container
  EXPECT_EQ(container.GetScrollPos().cy, 24);
}

}  // namespace
}  // namespace UiLib
