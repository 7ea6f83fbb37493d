#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/UiLib/Core/testing/null_gdi_helpers.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"

namespace UiLib {
namespace {

// RECT is a plain Win32 struct without operator==, so the fields are compared one by one.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// A child that records the room it is measured in and reports a content size; its fixed
// size may fall back to a preferred size where the fixed value is 0.
class Probe : public CControlUI {
 public:
  // The offer is only recorded and never limits the answer: content of 60 is reported even when 40
  // is offered.
  SIZE EstimateSize(SIZE available) override {
    seen.push_back(available);
    return content;
  }
  // Each axis falls back on its own: a fixed {40, 0} with a preferred {0, 30} gives {40, 30}.
  // Fixed values other than 0 pass through unchanged.
  SIZE GetFixedSize() const override {
    SIZE s = CControlUI::GetFixedSize();
    if (s.cx == 0) s.cx = preferred.cx;
    if (s.cy == 0) s.cy = preferred.cy;
    return s;
  }
  SIZE content{0, 0};
  SIZE preferred{0, 0};
  // Gains one entry per EstimateSize call, so its length shows how often a child was measured as
  // well as in what room.
  std::vector<SIZE> seen;
};

// Records what the layout hands to the scroll-bar processing.
template <typename Layout>
class Recording : public Layout {
 public:
  struct Call {
    RECT rect;
    int cx, cy;
  };
  // Forwards to the real layout after recording; without that call the bars would not be processed
  // and the layout under test would behave differently.
  void ProcessScrollBar(RECT rect, int cx, int cy) override {
    calls.push_back({rect, cx, cy});
    Layout::ProcessScrollBar(rect, cx, cy);
  }
  std::vector<Call> calls;
};

// A bar 16 pixels thick that does nothing but hold a range and a position, with 0 <= pos <= range
// kept by both setters.
class FakeBar : public CScrollBarBase {
 public:
  FakeBar() { fixed_width_ = 16; }
  void SetOwner(CContainerUI*) override {}
  // Vertical is the constructed state, so only a switch to horizontal has work to do: the 16
  // pixels move from width to height. Passing false does not undo an earlier true.
  void SetHorizontal(bool h) override {
    if (h) {
      fixed_width_ = 0;
      fixed_height_ = 16;
    }
  }
  int GetScrollRange() const override { return range; }
  // A negative range becomes 0, and shrinking the range pulls the position down with it: at
  // position 30, a new range of 0 leaves position 0.
  void SetScrollRange(int r) override {
    range = std::max(0, r);
    pos = std::min(pos, range);
  }
  int GetScrollPos() const override { return pos; }
  // std::clamp needs its lower bound not to exceed the upper one, which holds because
  // SetScrollRange never stores a negative range.
  void SetScrollPos(int p) override { pos = std::clamp(p, 0, range); }
  bool IsThumbHot() const override { return false; }
  int range = 0;
  int pos = 0;
};

CScrollBarBase* MakeFakeBar() { return new FakeBar; }

// Keeps the rectangle and colour of every DrawColor call in order and ignores the device context,
// so painting can be tested with a null HDC.
class ColorFills : public NullGdiHelpers {
 public:
  void DrawColor(HDC, const RECT& r, uint32_t argb) override { fills.push_back({r, argb}); }
  std::vector<std::pair<RECT, uint32_t>> fills;
};

UiEvent Mouse(int type, int x, int y) {
  UiEvent e{type};
  e.ptMouse = {x, y};
  return e;
}

class LinearLayout : public ::testing::Test {
 protected:
  // 96 DPI is a scale of one, so sizes written in dp equal the pixels the tests expect. This runs
  // before each test, so each one starts from this scale.
  void SetUp() override { CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
  // Binds the layout to the window and fills it with children of the given main-axis sizes.
  template <typename Layout>
  std::vector<Probe*> Fill(Layout& layout, int count) {
    // A count of 0 only binds the manager, which is what the separator tests use. The children get
    // no sizes here; each test sets its own.
    layout.SetManager(&manager_, nullptr, false);
    std::vector<Probe*> kids;
    for (int i = 0; i < count; ++i) {
      kids.push_back(new Probe);
      layout.Add(kids.back());
    }
    return kids;
  }

  // As a fixture member it outlives the layouts declared inside a test body, which hold a pointer
  // to it. Each test gets a fresh one, so recorded lists start empty.
  testing::FakePaintManager manager_;
};

// One child along the main axis: its size (0 stretches), limits, padding before and after on
// the main axis and on the cross axis, and whether it gives up the overflow.
struct Kid {
  // With the defaults, an empty {} in a table means a plain stretch child without padding or
  // effective limits.
  int extent = 0;
  int min = 0;
  int max = 999999;
  int before = 0, after = 0, cross_before = 0, cross_after = 0;
  bool match = false;
};
// Start and end on the main axis in layout coordinates; end is the right or bottom edge, not a
// length.
struct Span {
  int start, end;
};
// kids and spans must have the same length, since the runner reads both with one index.
struct ShareCase {
  const char* what;
  int length;
  int padding;
  std::vector<Kid> kids;
  std::vector<Span> spans;  // where each child lands on the main axis
};

// Worked numbers: 101 over two gives 50, and the last child takes the remaining 51. With padding
// 10 the share is (100 - 10) / 2 = 45, but the last child ends at 90, leaving 10 unused. An extent
// of 5 with minimum 30 and maximum 25 ends at 25. Two shares of 50 become 20 by the maximum and 90
// by the minimum, so the second runs to 110, past the layout. Padding 4 and 6 beside a fixed 20
// leaves 100 - 20 - 10 = 70, hence 4 to 74.
const ShareCase kShared[] = {
    {"odd pixel to the last stretch child", 101, 0, {{}, {}}, {{0, 50}, {50, 101}}},
    {"child padding is left over at the end", 100, 10, {{}, {}}, {{0, 45}, {55, 90}}},
    {"fixed and stretch", 100, 0, {{.extent = 30}, {}}, {{0, 30}, {30, 100}}},
    {"raised to the minimum", 100, 0, {{.extent = 5, .min = 20}, {}}, {{0, 20}, {20, 100}}},
    {"maximum wins over the minimum",
     100,
     0,
     {{.extent = 5, .min = 30, .max = 25}, {}},
     {{0, 25}, {25, 100}}},
    {"stretch share held to its limits", 100, 0, {{.max = 20}, {.min = 90}}, {{0, 20}, {20, 110}}},
    {"padding around a stretch child",
     100,
     0,
     {{.before = 4, .after = 6, .cross_before = 3, .cross_after = 5}, {.extent = 20}},
     {{4, 74}, {80, 100}}},
};

// Builds a fresh layout per case, places it once and compares every child with its span. The flag
// vertical must match the Layout type, because it alone decides which axis the table values are
// applied to.
template <typename Layout>
void RunShareCases(testing::FakePaintManager& manager, bool vertical,
                   const std::vector<ShareCase>& cases) {
  constexpr int kCross = 50;
  for (const ShareCase& c : cases) {
    // Puts the case name into any failure message, since all cases fail at the same source line.
    SCOPED_TRACE(c.what);
    Layout layout;
    layout.SetManager(&manager, nullptr, false);
    layout.SetChildPadding(c.padding);
    std::vector<CControlUI*> kids;
    for (const Kid& k : c.kids) {
      auto* child = new CControlUI;
      layout.Add(child);
      if (vertical) {
        child->SetFixedHeight(k.extent);
        child->SetMinHeight(k.min);
        child->SetMaxHeight(k.max);
        // The padding rectangle is ordered left, top, right, bottom, so the cross-axis values come
        // first here and second in the horizontal branch.
        child->SetPadding({k.cross_before, k.before, k.cross_after, k.after});
      } else {
        child->SetFixedWidth(k.extent);
        child->SetMinWidth(k.min);
        child->SetMaxWidth(k.max);
        child->SetPadding({k.before, k.cross_before, k.after, k.cross_after});
      }
      child->SetMatchParent(k.match);
      kids.push_back(child);
    }
    // SetPos lays the children out before it returns, so their positions can be read straight
    // away.
    layout.SetPos(vertical ? RECT{0, 0, kCross, c.length} : RECT{0, 0, c.length, kCross});
    for (size_t i = 0; i < kids.size(); ++i) {
      const RECT& r = kids[i]->GetPos();
      const Kid& k = c.kids[i];
      // No cross-axis size is set, so a child fills the 50 pixels less its own padding: 3 and 5
      // give 3 to 45.
      const RECT want =
          vertical ? RECT{k.cross_before, c.spans[i].start, kCross - k.cross_after, c.spans[i].end}
                   : RECT{c.spans[i].start, k.cross_before, c.spans[i].end, kCross - k.cross_after};
      EXPECT_TRUE(SameRect(r, want)) << "child " << i << ": " << Show(r) << " not " << Show(want);
    }
  }
}

TEST_F(LinearLayout, VerticalSharesTheHeight) {
  RunShareCases<CVerticalLayoutUI>(manager_, true, {std::begin(kShared), std::end(kShared)});
}

// The extra cases run for the horizontal layout only. Widths of 120 and 150 need 270. In 200 the
// match child loses the 70 too many and gets 80, or 100 if its minimum says so, which then
// overflows to 220. In 300 it keeps its 150. Without a match child nobody shrinks and the row ends
// at 270.
TEST_F(LinearLayout, HorizontalSharesTheWidthAndTheMatchChildGivesUpTheOverflow) {
  std::vector<ShareCase> cases(std::begin(kShared), std::end(kShared));
  cases.push_back({"match child gives up the overflow",
                   200,
                   0,
                   {{.extent = 120}, {.extent = 150, .match = true}},
                   {{0, 120}, {120, 200}}});
  cases.push_back({"match child still held to its minimum",
                   200,
                   0,
                   {{.extent = 120}, {.extent = 150, .min = 100, .match = true}},
                   {{0, 120}, {120, 220}}});
  cases.push_back({"match child keeps its width when all fit",
                   300,
                   0,
                   {{.extent = 120}, {.extent = 150, .match = true}},
                   {{0, 120}, {120, 270}}});
  cases.push_back({"overflow without a match child",
                   200,
                   0,
                   {{.extent = 120}, {.extent = 150}},
                   {{0, 120}, {120, 270}}});
  RunShareCases<CHorizontalLayoutUI>(manager_, false, cases);
}

// Of three children only the last is in the flow, so it gets the full height of 100. The floating
// one is placed from its own position and size: 5 + 10 gives 15 on both axes.
TEST_F(LinearLayout, HiddenAndFloatChildrenTakeNoShare) {
  CVerticalLayoutUI layout;
  auto kids = Fill(layout, 3);
  kids[0]->SetVisible(false);
  kids[1]->SetFloat(true);
  kids[1]->SetFixedXY({5, 5});
  kids[1]->SetFixedWidth(10);
  kids[1]->SetFixedHeight(10);
  layout.SetPos({0, 0, 50, 100});
  EXPECT_TRUE(SameRect(kids[1]->GetPos(), {5, 5, 15, 15}));
  EXPECT_TRUE(SameRect(kids[2]->GetPos(), {0, 0, 50, 100}));
}

TEST_F(LinearLayout, ScrollBarProcessingGetsTheInnerRectAndTheNeededSize) {
  Recording<CVerticalLayoutUI> vertical;
  vertical.SetManager(&manager_, nullptr, false);
  // An inset of 2 on each side turns 0 to 100 into 2 to 98, the rectangle expected below.
  vertical.SetInset({2, 2, 2, 2});
  vertical.SetPos({0, 0, 100, 100});
  ASSERT_EQ(vertical.calls.size(), 1u);  // an empty layout still processes its bars
  EXPECT_TRUE(SameRect(vertical.calls[0].rect, {2, 2, 98, 98}));
  EXPECT_EQ(vertical.calls[0].cy, 0);
  vertical.SetChildPadding(5);
  for (int h : {30, 40}) {
    auto* child = new CControlUI;
    child->SetFixedHeight(h);
    vertical.Add(child);
  }
  // Placing the layout at the same rectangle again still runs a full layout. The needed height is
  // 30 + 40 plus one padding of 5, so 75; the cross axis is reported as 0.
  vertical.SetPos({0, 0, 100, 100});
  EXPECT_EQ(vertical.calls.back().cx, 0);
  EXPECT_EQ(vertical.calls.back().cy, 75);

  Recording<CHorizontalLayoutUI> horizontal;
  horizontal.SetManager(&manager_, nullptr, false);
  horizontal.SetPos({0, 0, 100, 100});
  EXPECT_EQ(horizontal.calls.back().cx, 0);
  horizontal.SetChildPadding(5);
  for (int w : {30, 40}) {
    auto* child = new CControlUI;
    child->SetFixedWidth(w);
    horizontal.Add(child);
  }
  horizontal.SetPos({0, 0, 100, 100});
  EXPECT_EQ(horizontal.calls.back().cx, 75);
  EXPECT_EQ(horizontal.calls.back().cy, 0);
}

TEST_F(LinearLayout, VerticalScrollBarSitsInsideTheLayoutAndScrollsTheChildren) {
  // The factory has to be in place before EnableScrollBar, so that the layout gets a bar whose
  // thickness of 16 is known.
  SetScrollBarFactory(&MakeFakeBar);
  CVerticalLayoutUI layout;
  auto kids = Fill(layout, 2);
  layout.EnableScrollBar(true, false);
  for (Probe* k : kids) k->SetFixedHeight(80);
  // Two children of 80 need 160 in a height of 100, so the range is 60. The bar takes the right 16
  // pixels, which leaves the children a width of 84.
  layout.SetPos({0, 0, 100, 100});
  CScrollBarBase* bar = layout.GetVerticalScrollBar();
  ASSERT_TRUE(bar->IsVisible());
  EXPECT_EQ(bar->GetScrollRange(), 60);
  EXPECT_TRUE(SameRect(bar->GetPos(), {84, 0, 100, 100})) << Show(bar->GetPos());
  EXPECT_TRUE(SameRect(kids[1]->GetPos(), {0, 80, 84, 160}));

  // Scrolling by 30 moves the first child from 0 to 80 up to -30 to 50.
  layout.SetScrollPos({0, 30});
  layout.SetPos({0, 0, 100, 100});  // a relayout keeps the scroll position
  EXPECT_TRUE(SameRect(kids[0]->GetPos(), {0, -30, 84, 50}));

  for (Probe* k : kids) k->SetFixedHeight(40);
  layout.SetPos({0, 0, 100, 100});  // the content fits: the bar goes and the room comes back
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_TRUE(SameRect(kids[0]->GetPos(), {0, 0, 100, 40}));
  // The factory is global; resetting it keeps the fake bar out of later tests.
  SetScrollBarFactory(nullptr);
}

// The first part checks the reported size against a table, the second the room offered to a child
// while measuring.
TEST_F(LinearLayout, VerticalEstimateSize) {
  struct Case {
    const char* what;
    int padding;
    bool wrap_height;
    bool scroll_bar;
    std::vector<SIZE> fixed;  // per child; {0, 0} with a preferred height of 30
    SIZE want;
  };
  // The padding total is one less than the number of children with a fixed height, times the
  // padding. With none that is -6, so two preferred heights of 30 give 60 - 6 = 54. Fixed 20 and
  // 30 give 50 + 6 = 56, and the width is the widest child, 60. With scrolling on, a content
  // height of 300 is cut to the offered 100.
  const Case cases[] = {
      {"no children: one padding less", 6, false, false, {}, {0, -6}},
      {"only stretch children count as none measured", 6, false, false, {{0, 0}, {0, 0}}, {0, 54}},
      {"fixed children with padding", 6, false, false, {{40, 20}, {60, 30}}, {60, 56}},
      {"scrolling wrap_content is held to the offer", 0, true, true, {{40, 300}}, {40, 100}},
  };
  SetScrollBarFactory(&MakeFakeBar);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVerticalLayoutUI layout;
    auto kids = Fill(layout, int(c.fixed.size()));
    layout.SetChildPadding(c.padding);
    if (c.wrap_height) layout.SetFixedHeight(kSizeWrapContent);
    if (c.scroll_bar) layout.EnableScrollBar(true, false);
    for (size_t i = 0; i < kids.size(); ++i) {
      kids[i]->SetFixedWidth(c.fixed[i].cx);
      kids[i]->SetFixedHeight(c.fixed[i].cy);
      // Only takes effect where the fixed height is 0; the preferred width of 0 leaves the width
      // at 0 there.
      kids[i]->preferred = {0, 30};
    }
    const SIZE s = layout.EstimateSize({200, 100});
    EXPECT_EQ(s.cx, c.want.cx);
    EXPECT_EQ(s.cy, c.want.cy);
  }
  SetScrollBarFactory(nullptr);

  // Children that take what is left are measured in the room the others left.
  CVerticalLayoutUI layout;
  // The inset takes 1 + 3 = 4 from the width and 2 + 4 = 6 from the height, hence 96 wide and 100
  // - 6 - 30 - 5 = 59 high for the second child.
  layout.SetInset({1, 2, 3, 4});
  auto kids = Fill(layout, 3);
  kids[0]->SetFixedHeight(30);
  kids[2]->SetVisible(false);
  kids[1]->SetPadding({0, 5, 0, 0});
  layout.EstimateSize({100, 100});
  ASSERT_EQ(kids[1]->seen.size(), 1u);
  EXPECT_EQ(kids[1]->seen[0].cx, 96);
  EXPECT_EQ(kids[1]->seen[0].cy, 100 - 6 - 30 - 5);
  layout.SetFixedHeight(kSizeWrapContent);  // a growing layout offers all the room
  layout.EstimateSize({100, 100});
  // Only the child's own top padding comes off; neither the inset nor the sibling's 30 is
  // subtracted.
  EXPECT_EQ(kids[1]->seen.back().cy, 9999 - 5);
}

// The flag reverses the order of measuring, not the result. Whichever child goes first is offered
// all 100, and the other the 40 left after the first one's 60. The sum stays 120 and the height is
// the taller child's 14.
TEST_F(LinearLayout, HorizontalEstimateSizeFromTheLastChildWithTheRtlFlag) {
  for (bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    CHorizontalLayoutUI layout;
    auto kids = Fill(layout, 2);
    layout.SetAttribute(u"resolvewrapcontentrtl", rtl ? u"true" : u"false");
    for (Probe* k : kids) {
      k->SetFixedWidth(kSizeWrapContent);
      k->SetFixedHeight(kSizeWrapContent);
      k->content = {60, 10};
    }
    kids[1]->content = {60, 14};
    const SIZE s = layout.EstimateSize({100, 50});
    EXPECT_EQ(s.cx, 120);  // not held to the offered width
    EXPECT_EQ(s.cy, 14);
    Probe* first = rtl ? kids[1] : kids[0];
    Probe* second = rtl ? kids[0] : kids[1];
    ASSERT_EQ(first->seen.size(), 1u);
    ASSERT_EQ(second->seen.size(), 1u);
    EXPECT_EQ(first->seen[0].cx, 100);
    EXPECT_EQ(second->seen[0].cx, 40);
  }
}

TEST_F(LinearLayout, VerticalSeparatorDragStopsAtTheMinimum) {
  ColorFills gdi;
  // Hands over a pointer to a local object, so it must be set back to null before the test ends.
  SetControlGdiHelpers(&gdi);
  CVerticalLayoutUI layout;
  Fill(layout, 0);
  // A positive height puts the strip on the bottom edge, here 96 to 100. The press at 50 therefore
  // misses it and the one at 98 hits.
  layout.SetAttribute(u"sepheight", u"4");
  layout.SetMinHeight(60);
  layout.SetPos({0, 0, 200, 100});
  EXPECT_EQ(layout.GetControlFlags() & 2, 2u);

  UiEvent miss = Mouse(kEventButtonDown, 50, 50);  // not on the strip
  layout.DoEvent(miss);
  UiEvent down = Mouse(kEventButtonDown, 50, 98);
  layout.DoEvent(down);
  ASSERT_EQ(manager_.post_paint.size(), 1u);  // tracking: the strip is drawn over the window
  // Drops what the press invalidated, so the check below sees only the move.
  manager_.invalidated.clear();

  // Moving from 98 to 90 takes 8 off the height: 92, with the strip at 88 to 92. The invalidated
  // area joins the old strip and the new one, 88 to 100, so the old one is erased too.
  UiEvent move = Mouse(kEventMouseMove, 50, 90);
  layout.DoEvent(move);
  EXPECT_TRUE(SameRect(layout.GetThumbRect(true), {0, 88, 200, 92}));
  EXPECT_TRUE(SameRect(layout.GetPos(), {0, 0, 200, 100}));  // resized only on release
  EXPECT_EQ(layout.GetFixedHeight(), 92);
  ASSERT_FALSE(manager_.invalidated.empty());
  EXPECT_TRUE(SameRect(manager_.invalidated.back(), {0, 88, 200, 100}));
  layout.DoPostPaint(nullptr, {0, 0, 200, 100});
  ASSERT_EQ(gdi.fills.size(), 1u);
  EXPECT_TRUE(SameRect(gdi.fills[0].first, {0, 88, 200, 92}));
  EXPECT_EQ(gdi.fills[0].second, 0xAA000000u);

  // Another 70 up would leave 22, so the height is held at 60 and the strip at 56 to 60.
  move = Mouse(kEventMouseMove, 50, 20);  // past the minimum: stops there
  layout.DoEvent(move);
  EXPECT_EQ(layout.GetFixedHeight(), 60);
  move = Mouse(kEventMouseMove, 50, 10);  // further up: dropped
  layout.DoEvent(move);
  move = Mouse(kEventMouseMove, 50, 30);  // back down, still above the strip: dropped
  layout.DoEvent(move);
  EXPECT_TRUE(SameRect(layout.GetThumbRect(true), {0, 56, 200, 60}));

  // Taken just before the release, so that the later comparison counts only the requests the
  // release makes.
  const int updates = manager_.update_requests;
  UiEvent up = Mouse(kEventButtonUp, 50, 30);
  layout.DoEvent(up);
  EXPECT_TRUE(SameRect(layout.GetPos(), {0, 0, 200, 60}));
  EXPECT_TRUE(manager_.post_paint.empty());
  EXPECT_GT(manager_.update_requests, updates);
  // Painting again after the release must add no fill, which shows that the drag state is gone and
  // not just the list entry.
  gdi.fills.clear();
  layout.DoPostPaint(nullptr, {0, 0, 200, 100});
  EXPECT_TRUE(gdi.fills.empty());
  SetControlGdiHelpers(nullptr);
}

TEST_F(LinearLayout, HorizontalLeftSeparatorInImmediateModeStopsAtTheMaximum) {
  CHorizontalLayoutUI layout;
  Fill(layout, 0);
  // A negative width puts the strip on the left edge, here 100 to 104. Dragging it moves the left
  // side while the right stays at 300.
  layout.SetAttribute(u"sepwidth", u"-4");
  layout.SetAttribute(u"sepimm", u"true");
  layout.SetMaxWidth(210);
  layout.SetPos({100, 0, 300, 50});
  EXPECT_TRUE(SameRect(layout.GetThumbRect(false), {100, 0, 104, 50}));

  UiEvent down = Mouse(kEventButtonDown, 102, 10);
  layout.DoEvent(down);
  EXPECT_TRUE(manager_.post_paint.empty());  // immediate mode draws no tracking strip
  // From 102 to 96 is 6 to the left, so the width grows from 200 to 206. The next 16 would make
  // 222, which the maximum cuts to 210, giving a left edge of 300 - 210 = 90.
  UiEvent move = Mouse(kEventMouseMove, 96, 10);
  layout.DoEvent(move);
  EXPECT_TRUE(SameRect(layout.GetPos(), {94, 0, 300, 50}));  // resized at every step
  move = Mouse(kEventMouseMove, 80, 10);
  layout.DoEvent(move);
  EXPECT_TRUE(SameRect(layout.GetPos(), {90, 0, 300, 50}));
  EXPECT_EQ(layout.GetFixedWidth(), 210);
  UiEvent up = Mouse(kEventButtonUp, 80, 10);
  layout.DoEvent(up);
  move = Mouse(kEventMouseMove, 60, 10);  // no longer captured
  layout.DoEvent(move);
  EXPECT_TRUE(SameRect(layout.GetPos(), {90, 0, 300, 50}));
}

TEST_F(LinearLayout, SeparatorLeavesThePostPaintListWhenModeChangesOrTheLayoutGoes) {
  // Allocated on the heap because the test destroys the layout in the middle of a drag.
  auto* layout = new CVerticalLayoutUI;
  layout->SetManager(&manager_, nullptr, false);
  layout->SetSepHeight(-5);
  layout->SetPos({0, 0, 100, 100});
  EXPECT_TRUE(SameRect(layout->GetThumbRect(false), {0, 0, 100, 5}));
  UiEvent down = Mouse(kEventButtonDown, 10, 2);
  layout->DoEvent(down);
  ASSERT_EQ(manager_.post_paint.size(), 1u);
  layout->SetSepImmMode(true);
  EXPECT_TRUE(manager_.post_paint.empty());
  // Returning to tracking mode and releasing the button ends the first drag, so the next press
  // starts a new one and registers the strip again.
  layout->SetSepImmMode(false);
  UiEvent up = Mouse(kEventButtonUp, 10, 2);
  layout->DoEvent(up);
  layout->DoEvent(down);
  ASSERT_EQ(manager_.post_paint.size(), 1u);
  delete layout;  // mid-drag: the manager must not paint it afterwards
  EXPECT_TRUE(manager_.post_paint.empty());
}

TEST_F(LinearLayout, SetCursorOnTheStripOnly) {
  CVerticalLayoutUI vertical;
  Fill(vertical, 0);
  vertical.SetPos({0, 0, 100, 100});
  // These are the standard Win32 ids of the arrow, north-south and west-east cursors. System
  // cursors are shared, so loading one again yields the same handle and it can be compared with
  // GetCursor.
  HCURSOR arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  HCURSOR ns = LoadCursorW(nullptr, MAKEINTRESOURCEW(32645));
  HCURSOR we = LoadCursorW(nullptr, MAKEINTRESOURCEW(32644));
  UiEvent cursor = Mouse(kEventSetCursor, 50, 98);
  vertical.DoEvent(cursor);
  EXPECT_EQ(GetCursor(), arrow);  // no separator: the base's arrow
  EXPECT_EQ(vertical.GetControlFlags() & 2, 0u);
  UiEvent down = Mouse(kEventButtonDown, 50, 99);
  vertical.DoEvent(down);
  EXPECT_TRUE(manager_.post_paint.empty());  // and no drag

  // The same event at y = 98 now falls on the strip, 96 to 100, without a new SetPos. Flag bit 2
  // follows the separator as well: it is clear without one and while the layout is disabled.
  vertical.SetSepHeight(4);
  vertical.DoEvent(cursor);
  EXPECT_EQ(GetCursor(), ns);
  vertical.SetEnabled(false);
  EXPECT_EQ(vertical.GetControlFlags() & 2, 0u);
  vertical.DoEvent(cursor);
  EXPECT_EQ(GetCursor(), arrow);

  CHorizontalLayoutUI horizontal;
  Fill(horizontal, 0);
  horizontal.SetSepWidth(4);
  horizontal.SetPos({0, 0, 100, 100});
  UiEvent right = Mouse(kEventSetCursor, 98, 50);
  horizontal.DoEvent(right);
  EXPECT_EQ(GetCursor(), we);
}

TEST_F(LinearLayout, ClassInterfaceAndAttributes) {
  // 144 DPI scales by 1.5, so dp and pixel values differ: 4 becomes 6.
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  CVerticalLayoutUI vertical;
  EXPECT_EQ(std::u16string(vertical.GetClass()), u"VerticalLayoutUI");
  EXPECT_EQ(vertical.GetInterface(u"VerticalLayout"), &vertical);
  EXPECT_EQ(vertical.GetInterface(u"HorizontalLayout"), nullptr);
  // The cast yields the address of the container base, which need not equal that of the whole
  // object.
  EXPECT_EQ(vertical.GetInterface(u"Container"), static_cast<CContainerUI*>(&vertical));
  vertical.SetAttribute(u"sepheight", u"4");
  EXPECT_EQ(vertical.GetSepHeight(), 6);  // dp unless told otherwise
  vertical.SetAttribute(u"sepheight", u"4px");
  EXPECT_EQ(vertical.GetSepHeight(), 4);
  vertical.SetAttribute(u"sepwidth", u"9");  // not a vertical layout's
  EXPECT_EQ(vertical.GetSepHeight(), 4);
  // The value is matched with its case, so only the lowercase form turns the mode on.
  vertical.SetAttribute(u"sepimm", u"TRUE");
  EXPECT_FALSE(vertical.IsSepImmMode());
  vertical.SetAttribute(u"sepimm", u"true");
  EXPECT_TRUE(vertical.IsSepImmMode());
  // The container's: pixels as written, scaled when written in dp like the sizes beside it.
  const struct {
    const char16_t* value;
    int padding;
  } paddings[] = {{u"7", 7}, {u"7px", 7}, {u"8dp", 12}, {u"0dp", 0}, {u"-4dp", -6}};
  for (const auto& p : paddings) {
    vertical.SetAttribute(u"childpadding", p.value);
    EXPECT_EQ(vertical.GetChildPadding(), p.padding) << CUiString(p.value).ToUtf8();
  }

  CHorizontalLayoutUI horizontal;
  EXPECT_EQ(std::u16string(horizontal.GetClass()), u"HorizontalLayoutUI");
  EXPECT_EQ(horizontal.GetInterface(u"HorizontalLayout"), &horizontal);
  horizontal.SetAttribute(u"sepheight", u"9");
  EXPECT_EQ(horizontal.GetSepWidth(), 0);
  // Scaling keeps the sign that selects the edge: -2 times 1.5 is -3.
  horizontal.SetAttribute(u"sepwidth", u"-2");
  EXPECT_EQ(horizontal.GetSepWidth(), -3);
  horizontal.SetAttribute(u"resolvewrapcontentrtl", u"true");
  EXPECT_TRUE(horizontal.IsResolveWrapContentRtl());
  // The DPI object outlives the test, so the usual scale is put back for whatever runs next.
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
}

}  // namespace
}  // namespace UiLib
