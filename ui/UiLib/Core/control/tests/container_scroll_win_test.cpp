#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/UiLib/Core/ax/ax_control.h"
#include "ui/UiLib/Core/ax/ax_node.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "ui/UiLib/Core/testing/paint_manager_test_support.h"
#include "testing/pixel_probe.h"

namespace UiLib {
namespace {

// A bar that keeps its numbers as the container's contract says, and its attributes.
class FakeBar : public CScrollBarBase {
 public:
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
  void SetScrollRange(int r) override {
    range = std::max(0, r);
    pos = std::min(pos, range);
  }
  int GetScrollPos() const override { return pos; }
  void SetScrollPos(int p) override { pos = std::clamp(p, 0, range); }
  bool IsThumbHot() const override { return false; }
  void SetAttribute(const char16_t* name, const char16_t* value) override {
    if (std::u16string(name) == u"range") {
      SetScrollRange(
          std::stoi(std::string(value, value + std::char_traits<char16_t>::length(value))));
    } else {
      CScrollBarBase::SetAttribute(name, value);
    }
  }
  CContainerUI* owner = nullptr;
  bool horizontal = false;
  int range = 100;
  int pos = 0;
};

CScrollBarBase* MakeFakeBar() { return new FakeBar; }

class ContainerScroll : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    SetScrollBarFactory(&MakeFakeBar);
    root_.SetManager(&manager_, nullptr, false);
    child_ = new CControlUI;
    root_.Add(child_);
    root_.SetPos({0, 0, 100, 100});
  }
  void TearDown() override { SetScrollBarFactory(nullptr); }
  FakeBar* VBar() { return static_cast<FakeBar*>(root_.GetVerticalScrollBar()); }
  FakeBar* HBar() { return static_cast<FakeBar*>(root_.GetHorizontalScrollBar()); }
  void Wheel(bool toward_user) {
    UiEvent wheel{kEventScrollWheel};
    const int delta = toward_user ? -120 : 120;
    wheel.wParam = (WPARAM(uint16_t(delta)) << 16) | (delta < 0 ? 1 : 0);
    root_.Event(wheel);
  }

  void Touch(CContainerUI& target, int type, int x, int y, int id) {
    int32_t record[3] = {x, y, id};
    UiEvent touch{type};
    touch.lParam = reinterpret_cast<LPARAM>(record);
    target.Event(touch);
  }

  testing::FakePaintManager manager_;
  CContainerUI root_;
  CControlUI* child_ = nullptr;
};

TEST_F(ContainerScroll, BarsComeFromTheFactoryWithTheTagDefaults) {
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
  scroll.y = 30;
  EXPECT_TRUE(root_.PerformAccessibilityAction(scroll));
  EXPECT_EQ(root_.GetScrollPos().cy, 30);
  AxActionData other;
  other.kind = kAxActionDefault;
  EXPECT_FALSE(root_.PerformAccessibilityAction(other));
  // Through the container's object: each step moves from where the bar stands.
  AxNode* node = root_.GetAxControl()->GetNode();
  EXPECT_EQ(node->Scroll(ScrollAmount_NoAmount, ScrollAmount_SmallIncrement), S_OK);
  EXPECT_EQ(root_.GetScrollPos().cy, 70);
  EXPECT_EQ(node->Scroll(ScrollAmount_NoAmount, ScrollAmount_SmallDecrement), S_OK);
  EXPECT_EQ(root_.GetScrollPos().cy, 30);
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
  EXPECT_EQ(root_.GetScrollPos().cx, 8);
  EXPECT_EQ(child_->GetPos().left, -8);
}

TEST_F(ContainerScroll, ProcessScrollBarShowsTheVerticalBarWhenTheWidthFits) {
  root_.EnableScrollBar(true, true);
  VBar()->SetVisible(false);
  HBar()->SetVisible(false);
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
  root_.EnsureVisible(1);
  EXPECT_EQ(root_.GetScrollPos().cy, 70);  // its bottom at the view's bottom
}

TEST_F(ContainerScroll, TouchDragScrollsAndPastTwentyDipCancelsTheClick) {
  root_.EnableScrollBar(true, false);
  // The content follows the finger: moving up scrolls down.
  Touch(root_, kEventTouchDown, 50, 90, 7);
  Touch(root_, kEventTouchMove, 50, 80, 7);
  Touch(root_, kEventTouchMove, 50, 70, 7);  // 20 in all: still a tap
  EXPECT_EQ(root_.GetScrollPos().cy, 20);
  EXPECT_EQ(manager_.clicks_cancelled, 0);
  Touch(root_, kEventTouchMove, 50, 69, 7);
  EXPECT_EQ(root_.GetScrollPos().cy, 21);
  EXPECT_EQ(manager_.clicks_cancelled, 1);
  Touch(root_, kEventTouchMove, 50, 10, 8);  // not the touch being followed
  EXPECT_EQ(root_.GetScrollPos().cy, 21);

  // A second finger takes over the drag when the first one lifts.
  manager_.touch_ids = {7, 8};
  Touch(root_, kEventTouchDownMore, 10, 60, 8);
  Touch(root_, kEventTouchUpMore, 50, 69, 7);
  Touch(root_, kEventTouchMove, 10, 64, 8);
  EXPECT_EQ(root_.GetScrollPos().cy, 26);  // measured from the last point followed
  Touch(root_, kEventTouchUp, 10, 64, 8);
  Touch(root_, kEventTouchMove, 10, 20, 8);
  EXPECT_EQ(root_.GetScrollPos().cy, 26);

  // The threshold is in DIP: 30 px at 150 %.
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  CContainerUI scaled;
  scaled.SetManager(&manager_, nullptr, false);
  scaled.Add(new CControlUI);
  scaled.SetPos({0, 0, 100, 100});
  scaled.EnableScrollBar(true, false);
  manager_.clicks_cancelled = 0;
  Touch(scaled, kEventTouchDown, 0, 50, 1);
  Touch(scaled, kEventTouchMove, 0, 20, 1);
  EXPECT_EQ(manager_.clicks_cancelled, 0);
  Touch(scaled, kEventTouchMove, 0, 19, 1);
  EXPECT_EQ(manager_.clicks_cancelled, 1);
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
}

TEST_F(ContainerScroll, TouchIsNotTakenWithoutAScrollBar) {
  Touch(root_, kEventTouchDown, 0, 50, 1);
  Touch(root_, kEventTouchMove, 0, 10, 1);
  EXPECT_EQ(manager_.clicks_cancelled, 0);
  EXPECT_EQ(root_.GetScrollPos().cy, 0);
}

// An auto-hidden bar (the default) shows while the mouse is over its container, in a real
// window whose manager hands the mouse moves to the container.
constexpr uint32_t kBarColor = 0xFF00FF00;
constexpr uint32_t kRowColor = 0xFFFF0000;

// Fills its rectangle with GDI, as a bar paints on the device-context path.
class PaintingBar : public FakeBar {
 public:
  void DoPaint(HDC dc, const RECT&) override {
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &item_, brush);
    DeleteObject(brush);
  }
};

TEST(ContainerScrollHover, AnAutoHiddenBarPaintsOnlyWhileTheMouseIsInside) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  SetScrollBarFactory([]() -> CScrollBarBase* { return new PaintingBar; });
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  testing::HostWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, u"hover", WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100), nullptr);
  // The list below the root: a root is never initialised, so it never becomes a filter.
  auto* root = new CHorizontalLayoutUI;
  auto* list = new CVerticalLayoutUI;
  list->SetBkColor(ThemeColorValue(kRowColor));
  list->SetAttribute(u"vscrollbar", u"true");
  auto* tall = new CControlUI;
  tall->SetFixedHeight(300);
  list->Add(tall);
  root->Add(list);
  wnd.pm.AttachDialog(root);
  const pavoke::testing::PixelView view{nullptr, 100, 100, 400};
  auto bar_pixel = [&](const char* when, uint32_t expected) {
    testing::PaintNow(wnd);
    pavoke::testing::PixelView shown = view;
    shown.pixels = wnd.pm.GetOffscreenPixels();
    ASSERT_NE(shown.pixels, nullptr);
    // GDI leaves alpha 0: red, green and blue only.
    EXPECT_EQ(pavoke::testing::PixelAt(shown, 95, 50) & 0xFFFFFFu, expected & 0xFFFFFFu) << when;
  };
  bar_pixel("before the mouse comes", kRowColor);
  SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(40, 40));
  bar_pixel("with the mouse inside", kBarColor);
  SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(150, 40));
  bar_pixel("after the mouse left", kRowColor);
  SetScrollBarFactory(nullptr);
}

}  // namespace
}  // namespace UiLib
