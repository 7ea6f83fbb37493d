/*
 * Checks where a control ends up and whom it tells: position, measuring, scaling, events,
 * searching and destruction. The fixture puts a child into a 100 x 50 parent, both attached to one
 * fake paint manager, and clears the manager's records so that a test sees only its own effects.
 * ContentControl supplies a known content size and logs the events that reach it. The plain
 * functions serve as delegates and search callbacks, and they report through globals that a test
 * resets before use.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"

namespace UiLib {
namespace {

// RECT has no equality operator of its own, so the four edges are compared by hand.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Content of a fixed size, and a record of the events that reach DoEvent.
class ContentControl : public CControlUI {
 public:
  // The available size is ignored, so a wrap_content result can differ from 50 x 40 only through
  // the minimum and maximum limits.
  SIZE EstimateSize(SIZE) override { return content; }
  uint32_t GetControlFlags() const override { return flags; }
  void DoEvent(UiEvent& event) override {
    seen.push_back(event.Type);
    // Passed on after recording, so that the default handling still runs, such as handing an event
    // up to the parent.
    CControlUI::DoEvent(event);
  }
  SIZE content{50, 40};
  uint32_t flags = 0;
  std::vector<int> seen;
};

// Accepts whatever it is offered, so the outcome of a search depends on the flags alone.
CControlUI* AcceptAny(CControlUI* control, void*) { return control; }

int g_sizes = 0;
bool CountSize(void*) {
  ++g_sizes;
  return true;
}
// As an OnEvent delegate, a false result keeps the event from reaching DoEvent.
bool Refuse(void*) { return false; }
std::vector<CControlUI*> g_destroyed;
bool RecordDestroy(void* control) {
  // The control is being destroyed, so its address is only stored and compared and never used to
  // reach the object.
  g_destroyed.push_back(static_cast<CControlUI*>(control));
  return true;
}

class ControlLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    parent_.SetManager(&manager_, nullptr, false);
    child_.SetManager(&manager_, &parent_, true);
    parent_.SetPos({0, 0, 100, 50});
    // Placing the parent may leave requests behind; they are dropped here so that the tests count
    // from zero.
    manager_.invalidated.clear();
    manager_.update_requests = 0;
  }

  testing::FakePaintManager manager_;
  ContentControl parent_;
  ContentControl child_;
};

TEST_F(ControlLayout, SetPosNormalisesTellsOnceAndRepaintsOldAndNewWithinTheParent) {
  g_sizes = 0;
  child_.OnSize += MakeDelegate(&CountSize);
  // The right and bottom edges lie before the left and top ones and are moved up to them, which
  // gives an empty rectangle at 10, 10. The size delegate still runs for it.
  child_.SetPos({10, 10, 5, 5});
  EXPECT_TRUE(SameRect(child_.GetPos(), {10, 10, 10, 10}));
  child_.SetPos({20, 10, 40, 30});
  child_.SetPos({90, 40, 130, 60});
  EXPECT_EQ(g_sizes, 3);
  // An empty rectangle repaints nothing; then the old rectangle (the new one while the old
  // was empty) joined with the new one, cut by the parent.
  ASSERT_EQ(manager_.invalidated.size(), 2u);
  EXPECT_TRUE(SameRect(manager_.invalidated[0], {20, 10, 40, 30}));
  // The old 20,10,40,30 joined with the new 90,40,130,60 gives 20,10,130,60; the parent ends at
  // 100, 50 and cuts it there.
  EXPECT_TRUE(SameRect(manager_.invalidated[1], {20, 10, 100, 50}));

  CControlUI lone;  // without a manager only the rectangle changes
  lone.SetPos({1, 2, 3, 4});
  EXPECT_TRUE(SameRect(lone.GetPos(), {1, 2, 3, 4}));
}

TEST_F(ControlLayout, FloatChildKeepsItsOffsetFromTheParentEdgeItWasGiven) {
  // For a floating child, SetPos works back from the rectangle to the stored offset. The sign of
  // the old offset picks the edge: negative measures from the parent's right edge, 70 - 100 = -30,
  // and positive from its left edge, 12 - 0 = 12.
  child_.SetAttribute(u"float", u"true");
  child_.SetAttribute(u"pos", u"-30,5,-10,25");
  EXPECT_EQ(child_.GetFixedXY().cx, -10);
  child_.SetFixedXY({-30, 5});
  child_.SetPos({40, 5, 70, 25});  // the right edge 30 left of the parent's
  EXPECT_EQ(child_.GetFixedXY().cx, -30);
  EXPECT_EQ(child_.GetFixedXY().cy, 5);
  EXPECT_EQ(child_.GetFixedWidth(), 30);
  EXPECT_EQ(child_.GetFixedHeight(), 20);
  child_.SetFixedXY({12, 5});
  child_.SetPos({12, 5, 30, 25});
  EXPECT_EQ(child_.GetFixedXY().cx, 12);
}

TEST_F(ControlLayout, MeasureFollowsModesAndLimits) {
  EXPECT_EQ(child_.Measure({200, 200}).cx, 0);  // fixed width 0 stays 0
  child_.SetFixedWidth(30);
  EXPECT_EQ(child_.Measure({200, 200}).cx, 30);

  child_.SetFixedWidth(kSizeWrapContent);
  child_.SetMaxWidth(45);
  child_.SetFixedHeight(kSizeWrapContent);
  child_.SetMinHeight(60);
  // The content is 50 x 40. The maximum cuts the width to 45 and the minimum raises the height to
  // 60. Measuring also stores the width it found, so GetFixedWidth returns 45 afterwards.
  const SIZE wrapped = child_.Measure({200, 200});
  EXPECT_EQ(wrapped.cx, 45);
  EXPECT_EQ(wrapped.cy, 60);
  EXPECT_EQ(child_.GetFixedWidth(), 45);

  manager_.update_requests = 0;
  child_.SetMaxWidth(45);  // the same value: no relayout
  // The negative value becomes 0, which the minimum already is, so this changes nothing either.
  child_.SetMinWidth(-5);
  EXPECT_EQ(manager_.update_requests, 0);
  // A hidden control takes no room, not even its minimum height of 60.
  child_.SetVisible(false);
  EXPECT_EQ(child_.Measure({200, 200}).cx, 0);
  EXPECT_EQ(child_.Measure({200, 200}).cy, 0);
}

TEST_F(ControlLayout, RelayoutAndRepaintRequests) {
  child_.SetPos({10, 10, 20, 20});
  manager_.invalidated.clear();
  manager_.update_requests = 0;
  child_.SetText(u"a");
  EXPECT_EQ(manager_.update_requests, 0);
  EXPECT_EQ(manager_.invalidated.size(), 1u);
  // Setting the same text again is no change and causes no second repaint.
  child_.SetText(u"a");
  EXPECT_EQ(manager_.invalidated.size(), 1u);
  // With one direction set to wrap_content, the text can change the size, so a new text now needs
  // a layout and not just a repaint.
  child_.SetFixedHeight(kSizeWrapContent);
  manager_.update_requests = 0;
  child_.SetText(u"b");
  EXPECT_GT(manager_.update_requests, 0);

  // A leaf layer repaints on its own and leaves the layer as clean as it was.
  manager_.paint_layer = true;
  manager_.layer_dirty = false;
  child_.SetAttribute(u"leaflayer", u"true");
  manager_.invalidated.clear();
  child_.Invalidate();
  ASSERT_EQ(manager_.invalidated.size(), 1u);
  EXPECT_FALSE(manager_.layer_dirty);

  // While hidden, a control passes neither layout nor repaint requests on to the manager.
  child_.SetVisible(false);
  manager_.invalidated.clear();
  manager_.update_requests = 0;
  child_.NeedUpdate();
  child_.Invalidate();
  EXPECT_TRUE(manager_.invalidated.empty());
  EXPECT_EQ(manager_.update_requests, 0);
}

TEST_F(ControlLayout, EventsDefaultsAndDelegates) {
  // SetFocus only goes to the manager; the control counts as focused once the focus event has
  // arrived.
  child_.SetFocus();
  EXPECT_EQ(manager_.focus, &child_);
  UiEvent focus{kEventSetFocus};
  child_.Event(focus);
  EXPECT_TRUE(child_.IsFocused());
  UiEvent lost{kEventKillFocus};
  child_.Event(lost);
  EXPECT_FALSE(child_.IsFocused());

  UiEvent timer{kEventTimer};
  timer.wParam = 7;
  child_.Event(timer);
  UiEvent menu{kEventContextMenu};
  child_.Event(menu);  // no menu flag: the parent gets it
  EXPECT_EQ(parent_.seen.back(), kEventContextMenu);
  child_.SetAttribute(u"menu", u"true");
  parent_.seen.clear();
  child_.Event(menu);
  EXPECT_TRUE(parent_.seen.empty());
  // Only two notifications are expected: the context menu event sent before the menu flag was set
  // went to the parent and produced none.
  const std::vector<std::tuple<CControlUI*, std::u16string, WPARAM>> sent = {{&child_, u"timer", 7},
                                                                             {&child_, u"menu", 0}};
  EXPECT_EQ(manager_.notifications, sent);

  UiEvent key{kEventKeyDown};
  child_.Event(key);
  EXPECT_EQ(parent_.seen.back(), kEventKeyDown);
  child_.OnEvent += MakeDelegate(&Refuse);
  child_.seen.clear();
  child_.Event(key);
  EXPECT_TRUE(child_.seen.empty());
}

TEST_F(ControlLayout, FindControlFlags) {
  child_.SetPos({10, 10, 20, 20});
  POINT inside{15, 15}, outside{25, 15};
  EXPECT_EQ(child_.FindControl(&AcceptAny, &inside, kFindHitTest), &child_);
  EXPECT_EQ(child_.FindControl(&AcceptAny, &outside, kFindHitTest), nullptr);
  // A control with the mouse switched off is skipped by hit tests only; a search for visible
  // controls still finds it.
  child_.SetMouseEnabled(false);
  EXPECT_EQ(child_.FindControl(&AcceptAny, &inside, kFindHitTest), nullptr);
  EXPECT_EQ(child_.FindControl(&AcceptAny, nullptr, kFindVisible), &child_);
  child_.SetEnabled(false);
  EXPECT_EQ(child_.FindControl(&AcceptAny, nullptr, kFindEnabled), nullptr);
  child_.SetVisible(false);
  EXPECT_EQ(child_.FindControl(&AcceptAny, nullptr, kFindVisible), nullptr);
  // Without flags nothing is checked, so even the disabled and hidden child is returned.
  EXPECT_EQ(child_.FindControl(&AcceptAny, nullptr, 0), &child_);

  CUiPtrArray focusable;
  child_.CollectFocusable(&focusable);
  // Only the control flags decide here: the child is still disabled and hidden, yet it is added
  // once the flags are 1.
  child_.flags = 1;
  child_.CollectFocusable(&focusable);
  EXPECT_EQ(focusable.GetSize(), 1);
}

TEST_F(ControlLayout, ScaleComesFromTheFirstSizes) {
  child_.SetFixedWidth(100);
  child_.SetFixedHeight(kSizeWrapContent);
  // Each scale starts from the width first set and not from the last result: 100 x 2 = 200, then
  // 100 x 1.5 = 150 and not 300.
  child_.SetScale(2.0f);
  EXPECT_EQ(child_.GetFixedWidth(), 200);
  child_.SetScale(1.5f);
  EXPECT_EQ(child_.GetFixedWidth(), 150);
  EXPECT_EQ(child_.GetControlScale(), 1.5f);
  EXPECT_EQ(parent_.GetControlScale(), 1.0f);
}

TEST_F(ControlLayout, DestructionTellsDelegatesAndTheManager) {
  g_destroyed.clear();
  // Created on the heap so that the test chooses the moment of destruction and can look at the
  // records afterwards.
  auto* control = new CControlUI;
  control->SetManager(&manager_, &parent_, false);
  control->OnDestroy += MakeDelegate(&RecordDestroy);
  delete control;
  ASSERT_EQ(g_destroyed.size(), 1u);
  EXPECT_EQ(g_destroyed[0], control);
  ASSERT_EQ(manager_.reaped.size(), 1u);
  EXPECT_EQ(manager_.reaped[0], control);
}

}  // namespace
}  // namespace UiLib
