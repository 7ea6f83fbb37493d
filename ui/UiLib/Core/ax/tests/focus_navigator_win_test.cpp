#include <gtest/gtest.h>

#include <tuple>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/ax/focus_navigator.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"

namespace UiLib {
namespace {

class Focusable : public CControlUI {
 public:
  uint32_t GetControlFlags() const override { return tab_stop ? 1 : 0; }
  bool tab_stop = true;
};

TEST(FocusGeometry, BeamCasesOfEachDirection) {
  const RECT src{100, 100, 200, 120};
  struct Case {
    const char* what;
    int direction;
    RECT a, b;
    bool a_wins;
  } cases[] = {
      // Down: the overlapping candidate wins while its top is nearer than the side one's
      // bottom; farther away the weighted distance decides for the side one.
      {"down, overlap near", kFocusDown, {100, 130, 200, 150}, {300, 125, 400, 160}, true},
      {"down, overlap far", kFocusDown, {100, 400, 200, 420}, {210, 125, 300, 140}, false},
      // Right: an overlapping candidate always beats one off to the side.
      {"right, overlap far", kFocusRight, {900, 100, 950, 120}, {210, 300, 250, 320}, true},
      {"left, overlap", kFocusLeft, {0, 105, 50, 115}, {80, 200, 90, 210}, true},
      {"up, overlap", kFocusUp, {120, 75, 180, 95}, {0, 80, 50, 90}, true},
      {"up, overlap far", kFocusUp, {120, 0, 180, 20}, {0, 80, 50, 90}, false},
      // A rectangle behind the start is no candidate; any candidate beats one.
      {"behind", kFocusRight, {0, 100, 50, 120}, {300, 100, 350, 120}, false},
      {"beats non-candidate", kFocusRight, {300, 100, 350, 120}, {0, 100, 50, 120}, true},
      // Both overlap: the nearer one.
      {"both overlap", kFocusDown, {100, 300, 200, 320}, {100, 140, 200, 160}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFocusNavigator::IsBetterCandidate(c.direction, src, c.a, c.b), c.a_wins) << c.what;
  }
}

class FocusNavigation : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    root_ = new CContainerUI;
    root_->SetName(u"root");
    root_->SetManager(&manager_, nullptr, false);
    manager_.root = root_;
    root_->SetPos({0, 0, 400, 300});
  }
  void TearDown() override {
    manager_.root = nullptr;
    delete root_;
  }
  Focusable* Add(const char16_t* name, RECT pos) {
    auto* c = new Focusable;
    c->SetName(name);
    root_->Add(c);
    c->SetPos(pos);
    return c;
  }
  CControlUI* Next(CControlUI* from, int direction) {
    return root_->FindNextFocus(root_, from, direction);
  }

  testing::FakePaintManager manager_;
  CContainerUI* root_ = nullptr;
};

TEST_F(FocusNavigation, ReadingOrderWrapsAndGroupsRows) {
  // Added out of order: the order comes from the positions.
  CControlUI* below = Add(u"below", {10, 50, 60, 70});
  CControlUI* right = Add(u"right", {100, 12, 150, 32});
  CControlUI* left = Add(u"left", {10, 10, 60, 30});
  EXPECT_EQ(Next(nullptr, kFocusNext), left);
  EXPECT_EQ(Next(left, kFocusNext), right);
  EXPECT_EQ(Next(right, kFocusNext), below);
  EXPECT_EQ(Next(below, kFocusNext), left);
  EXPECT_EQ(Next(left, kFocusPrevious), below);
  EXPECT_EQ(Next(nullptr, kFocusPrevious), below);
  // Through the control base, from a child's scope upward.
  EXPECT_EQ(left->FindNextFocus(root_, left, kFocusNext), right);
  EXPECT_EQ(CFocusNavigator::GetInstance()->FindNextFocus(nullptr, left, kFocusNext), nullptr);
}

TEST_F(FocusNavigation, SingleControlHasNoNeighbour) {
  CControlUI* only = Add(u"only", {10, 10, 60, 30});
  Focusable* off = Add(u"off", {100, 10, 160, 30});
  off->tab_stop = false;
  EXPECT_EQ(Next(only, kFocusNext), nullptr);
  EXPECT_EQ(Next(only, kFocusPrevious), nullptr);
  EXPECT_EQ(Next(only, kFocusRight), nullptr);
}

TEST_F(FocusNavigation, DirectionsPickTheGeometricNeighbour) {
  CControlUI* a = Add(u"a", {10, 10, 60, 30});
  CControlUI* b = Add(u"b", {100, 10, 150, 30});
  CControlUI* c = Add(u"c", {10, 100, 60, 120});
  EXPECT_EQ(Next(a, kFocusRight), b);
  EXPECT_EQ(Next(b, kFocusLeft), a);
  EXPECT_EQ(Next(a, kFocusDown), c);
  EXPECT_EQ(Next(c, kFocusUp), a);
  EXPECT_EQ(Next(a, kFocusLeft), nullptr);
  // From no control the search starts at a corner of the root.
  EXPECT_EQ(Next(nullptr, kFocusDown), a);
  EXPECT_EQ(Next(nullptr, kFocusUp), c);
}

TEST_F(FocusNavigation, NamedNeighboursSkipHiddenOnesAndLoopsFallBack) {
  Focusable* a = Add(u"a", {10, 10, 60, 30});
  Focusable* hidden = Add(u"hidden", {100, 10, 150, 30});
  Focusable* distant = Add(u"far", {300, 200, 350, 220});
  Add(u"near", {200, 10, 250, 30});
  hidden->SetVisible(false);
  a->SetNextFocusRight(u"hidden");
  hidden->SetNextFocusRight(u"far");
  EXPECT_EQ(Next(a, kFocusRight), distant);

  // a -> hidden -> x -> hidden ...: the loop is noticed and the geometry decides.
  Focusable* x = Add(u"x", {10, 250, 60, 270});
  x->tab_stop = false;
  hidden->SetNextFocusRight(u"x");
  x->SetNextFocusRight(u"hidden");
  EXPECT_EQ(Next(a, kFocusRight)->GetName(), CUiString(u"near"));
  // A name that resolves to nothing falls back too.
  a->SetNextFocusRight(u"nobody");
  EXPECT_EQ(Next(a, kFocusRight)->GetName(), CUiString(u"near"));
  // Previous and next never follow names.
  a->SetNextFocusRight(u"far");
  EXPECT_NE(Next(a, kFocusNext), distant);
}

TEST_F(FocusNavigation, FocusGroupMovesTheFocusWithKeys) {
  auto* group = new CContainerUI;
  root_->Add(group);
  group->SetPos({0, 0, 400, 300});
  group->SetFocusGroup(true);
  CControlUI* a = nullptr;
  CControlUI* b = nullptr;
  CControlUI* c = nullptr;
  for (auto [slot, name, pos] :
       {std::tuple{&a, u"a", RECT{10, 10, 60, 30}}, std::tuple{&b, u"b", RECT{100, 10, 150, 30}},
        std::tuple{&c, u"c", RECT{10, 100, 60, 120}}}) {
    auto* f = new Focusable;
    f->SetName(name);
    group->Add(f);
    f->SetPos(pos);
    *slot = f;
  }
  // The group is no tab stop of its own: focusing it focuses its first child.
  EXPECT_EQ(group->GetFocusEntry(), a);
  group->SetFocus();
  EXPECT_EQ(manager_.focus, a);
  auto press = [&](char16_t key) {
    UiEvent event;
    event.Type = kEventKeyDown;
    event.chKey = key;
    group->DoEvent(event);
    return manager_.focus;
  };
  EXPECT_EQ(press(VK_RIGHT), b);
  EXPECT_EQ(press(VK_LEFT), a);
  EXPECT_EQ(press(VK_DOWN), c);
  EXPECT_EQ(press(VK_UP), a);
  EXPECT_EQ(press(VK_END), c);
  EXPECT_EQ(press(VK_HOME), a);
  EXPECT_EQ(press(u'X'), c);  // any other key moves down
  // Outside a group the keys are not taken.
  group->SetFocusGroup(false);
  EXPECT_EQ(press(VK_UP), c);
}

}  // namespace
}  // namespace UiLib
