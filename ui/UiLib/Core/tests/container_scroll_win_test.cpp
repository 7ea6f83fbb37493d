/*
 * Tests how a container creates, moves, shows and hides its scroll bars. The fixture installs a
 * factory that makes simple fake bars, then builds a 100 by 100 container with one child, attached
 * to a recording manager. Tests drive it through attributes, wheel and key events, accessibility
 * actions or layout passes, and read back the bar's numbers, the child's position and the
 * notifications sent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/UiLib/Core/ax_control.h"
#include "ui/UiLib/Core/ax_node.h"
#include "ui/UiLib/Core/container_ui.h"
#include "ui/UiLib/Core/dpi.h"
#include "ui/UiLib/Core/tests/fake_paint_manager.h"

namespace UiLib {
namespace {

// A bar that keeps its numbers as the container's contract says, and its attributes.
class FakeBar : public CScrollBarBase {
 public:
  // A bar starts out vertical, 16 wide; SetHorizontal moves that thickness to the height and frees
  // the width.
  FakeBar() { fixed_width_ = 16; }
  void SetOwner(CContainerUI* o) override { owner = o; }
  void SetHorizontal(bool h) override {
    horizontal = h;
    if (h) {
      fixed_width_ = 0;
      fixed_height_ = 16;
    }
  }
  int GetScrollRange() const override { return range; }
  // Shrinking the range pulls the position along: at position 80, a new range of 50 leaves it at
  // 50. A negative range becomes 0, which keeps the bounds of the clamp in SetScrollPos valid.
  void SetScrollRange(int r) override {
    range = std::max(0, r);
    pos = std::min(pos, range);
  }
  int GetScrollPos() const override { return pos; }
  void SetScrollPos(int p) override { pos = std::clamp(p, 0, range); }
  bool IsThumbHot() const override { return false; }
  void SetAttribute(const char16_t* name, const char16_t* value) override {
    // The value must start with a decimal number, as std::stoi throws otherwise. Other names go to
    // the base class.
    if (std::u16string(name) == u"range") {
      SetScrollRange(
          std::stoi(std::string(value, value + std::char_traits<char16_t>::length(value))));
    } else {
      CScrollBarBase::SetAttribute(name, value);
    }
  }
  CContainerUI* owner = nullptr;
  bool horizontal = false;
  // Not zero, so a bar can scroll as soon as it is enabled; several expected positions below are
  // limited by this 100.
  int range = 100;
  int pos = 0;
};

CScrollBarBase* MakeFakeBar() { return new FakeBar; }

class ContainerScroll : public ::testing::Test {
 protected:
  // At 96 DPI sizes are not scaled, so the tests can use plain pixel numbers. The factory has to
  // be in place before a test enables a bar.
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    SetScrollBarFactory(&MakeFakeBar);
    root_.SetManager(&manager_, nullptr, false);
    child_ = new CControlUI;
    root_.Add(child_);
    root_.SetPos({0, 0, 100, 100});
  }
  // The factory outlives the fixture, so it is reset to keep fake bars out of later tests.
  void TearDown() override { SetScrollBarFactory(nullptr); }
  // The cast holds because the bars here come from MakeFakeBar; a missing bar stays null.
  FakeBar* VBar() { return static_cast<FakeBar*>(root_.GetVerticalScrollBar()); }
  FakeBar* HBar() { return static_cast<FakeBar*>(root_.GetHorizontalScrollBar()); }
  void Wheel(bool toward_user) {
    UiEvent wheel{kEventScrollWheel};
    const int delta = toward_user ? -120 : 120;
    // The delta sits in the high word as 16 bits and the low word tells the direction: toward the
    // user gives 0xFF880001, away gives 0x00780000.
    wheel.wParam = (WPARAM(uint16_t(delta)) << 16) | (delta < 0 ? 1 : 0);
    root_.Event(wheel);
  }

  // Declared before root_ and so destroyed after it: the container may still call its manager
  // while it is torn down.
  testing::FakePaintManager manager_;
  CContainerUI root_;
  CControlUI* child_ = nullptr;
};

TEST_F(ContainerScroll, BarsComeFromTheFactoryWithTheTagDefaults) {
  // Set before the bar exists, because the defaults are applied when it is created. Reading 40
  // below instead of the fake's own 100 shows that they were.
  manager_.default_attributes[u"VScrollBar"] = u"range=\"40\"";
  root_.SetAttribute(u"vscrollbar", u"true");
  ASSERT_NE(VBar(), nullptr);
  EXPECT_EQ(VBar()->owner, &root_);
  EXPECT_EQ(VBar()->GetManager(), &manager_);
  EXPECT_EQ(VBar()->GetScrollRange(), 40);
  EXPECT_FALSE(root_.HasHorizontalScrollBar());
  root_.SetAttribute(u"hscrollbar", u"true");
  ASSERT_NE(HBar(), nullptr);
  EXPECT_TRUE(HBar()->horizontal);
  root_.EnableScrollBar(false, true);
  EXPECT_FALSE(root_.HasVerticalScrollBar());
  SetScrollBarFactory(nullptr);
  // With no factory, asking for the vertical bar again leaves the container without one.
  root_.EnableScrollBar(true, true);
  EXPECT_FALSE(root_.HasVerticalScrollBar());
}

TEST_F(ContainerScroll, AccessibilityReadsAndMovesTheBars) {
  root_.EnableScrollBar(true, false);
  AxNodeData data;
  root_.GetAxNodeData(&data);
  EXPECT_TRUE(data.HasIntAttribute(kAxIntVScrollMin));
  EXPECT_EQ(data.GetIntAttribute(kAxIntVScrollMax), 100);
  EXPECT_EQ(data.GetIntAttribute(kAxIntVScrollPos), 0);
  EXPECT_FALSE(data.HasIntAttribute(kAxIntHScrollMax));
  AxActionData scroll;
  scroll.kind = kAxActionScrollTo;
  // The position goes straight to 30, within the bar's range of 100.
  scroll.y = 30;
  EXPECT_TRUE(root_.PerformAccessibilityAction(scroll));
  EXPECT_EQ(root_.GetScrollPos().cy, 30);
  AxActionData other;
  other.kind = kAxActionDefault;
  EXPECT_FALSE(root_.PerformAccessibilityAction(other));
  // Through the container's object: each step moves from where the bar stands.
  AxNode* node = root_.GetAxControl()->GetNode();
  // A small step is 40 here: 30 goes to 70, and the decrement returns to 30.
  EXPECT_EQ(node->Scroll(ScrollAmount_NoAmount, ScrollAmount_SmallIncrement), S_OK);
  EXPECT_EQ(root_.GetScrollPos().cy, 70);
  EXPECT_EQ(node->Scroll(ScrollAmount_NoAmount, ScrollAmount_SmallDecrement), S_OK);
  EXPECT_EQ(root_.GetScrollPos().cy, 30);
  // A vertical share of 1.0 is the end of the range, 100; there is no horizontal bar for the first
  // argument to move.
  EXPECT_EQ(node->SetScrollPercent(0, 1.0), S_OK);
  EXPECT_EQ(root_.GetScrollPos().cy, 100);
}

TEST_F(ContainerScroll, WheelTowardTheUserScrollsDownByALine) {
  root_.EnableScrollBar(true, false);
  manager_.font_height = 19;  // a line is the default font's height when above 8
  Wheel(true);
  EXPECT_EQ(root_.GetScrollPos().cy, 19);
  EXPECT_EQ(child_->GetPos().top, -19);
  ASSERT_EQ(manager_.notifications.size(), 1u);
  EXPECT_EQ(std::get<1>(manager_.notifications[0]), u"scroll");
  Wheel(false);
  EXPECT_EQ(root_.GetScrollPos().cy, 0);
  EXPECT_EQ(child_->GetPos().top, 0);
  Wheel(false);  // already at the top: nothing moves, nothing is sent
  // The two wheel turns that moved the bar sent one notification each, so the third adds none.
  EXPECT_EQ(manager_.notifications.size(), 2u);

  UiEvent key{kEventKeyDown};
  key.chKey = VK_NEXT;
  root_.Event(key);
  EXPECT_EQ(root_.GetScrollPos().cy, 100);  // a page is the inner height, clamped to the range
  key.chKey = VK_HOME;
  root_.Event(key);
  EXPECT_EQ(root_.GetScrollPos().cy, 0);
}

TEST_F(ContainerScroll, WheelScrollsSidewaysWhenOnlyTheHorizontalBarShows) {
  root_.EnableScrollBar(true, true);
  VBar()->SetVisible(false);
  Wheel(true);
  // The sideways step is 8, not the manager's font height of 12.
  EXPECT_EQ(root_.GetScrollPos().cx, 8);
  EXPECT_EQ(child_->GetPos().left, -8);
}

TEST_F(ContainerScroll, ProcessScrollBarShowsTheVerticalBarWhenTheWidthFits) {
  root_.EnableScrollBar(true, true);
  VBar()->SetVisible(false);
  HBar()->SetVisible(false);
  // The width of 80 fits in 100, while the height of 300 exceeds 100 by 200, which becomes the
  // range.
  root_.ProcessScrollBar({0, 0, 100, 100}, 80, 300);
  EXPECT_FALSE(HBar()->IsVisible());
  ASSERT_TRUE(VBar()->IsVisible());
  EXPECT_EQ(VBar()->GetScrollRange(), 200);
  // The next pass places the bar beside the content and keeps its range.
  root_.ProcessScrollBar({0, 0, 84, 100}, 80, 300);
  EXPECT_EQ(VBar()->GetPos().left, 84);
  EXPECT_EQ(VBar()->GetPos().right, 100);
  // Content that fits again hides the bar.
  root_.ProcessScrollBar({0, 0, 84, 100}, 80, 90);
  EXPECT_FALSE(VBar()->IsVisible());
  EXPECT_EQ(VBar()->GetScrollRange(), 0);
}

TEST_F(ContainerScroll, EnsureVisibleBringsAChildIntoView) {
  root_.EnableScrollBar(true, false);
  VBar()->SetScrollRange(500);
  auto* distant = new CControlUI;
  distant->SetAttribute(u"float", u"true");
  root_.Add(distant);
  distant->SetPos({0, 150, 10, 170});
  // Index 1 is the added control, after child_ at 0. Its bottom of 170 less the view height of 100
  // gives 70.
  root_.EnsureVisible(1);
  EXPECT_EQ(root_.GetScrollPos().cy, 70);  // its bottom at the view's bottom
}

}  // namespace
}  // namespace UiLib
