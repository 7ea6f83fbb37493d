/*
 * Places children of known size in a 100-pixel column or row and compares the resulting rectangles
 * with numbers worked out by hand. Each test builds a layout on the stack, fills it through the
 * fixture, sets the alignment attributes and then calls SetPos, which is the step that positions
 * the children. One table of cases serves both directions, because a row is expected to give the
 * column's result with the axes swapped. Two further tests cover a child without a size of its own
 * and children that are too wide together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/LumoComponents/src/layouts/axis_layouts.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"

namespace lumo {
namespace {

using UiLib::CControlUI;

// The three children use 60 of 100 pixels, so 40 are free on the main axis. space_between puts 40
// / 2 = 20 in each gap, space_evenly 40 / 4 = 10 in each of four, and space_around 40 / 3 = 13 per
// child with 13 / 2 = 6 in front, hence 6, 6 + 20 + 13 = 39 and 72. Across, center is (100 - 40) /
// 2 = 30. Unknown names, and "Center" with a capital, fall back to start.
struct AlignCase {
  const char16_t* main;
  const char16_t* cross;
  std::vector<int> starts;  // each child's top
  int left;                 // every child's left (children are 40 wide in 100)
};

// Three fixed 20-pixel children in a 100 x 100 column.
const AlignCase kColumnCases[] = {
    {u"start", u"start", {0, 20, 40}, 0},        {u"center", u"center", {20, 40, 60}, 30},
    {u"end", u"end", {40, 60, 80}, 60},          {u"space_between", u"start", {0, 40, 80}, 0},
    {u"space_around", u"start", {6, 39, 72}, 0}, {u"space_evenly", u"start", {10, 40, 70}, 0},
    {u"bogus", u"Center", {0, 20, 40}, 0},
};

class AxisLayouts : public ::testing::Test {
 protected:
  // At 96 DPI the scale is 1, so the fixed sizes and the expected positions are both plain pixels.
  void SetUp() override { UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
  // Returns the children in the order they were added, so an index in the result is also the
  // child's place along the main axis.
  template <typename Layout>
  std::vector<CControlUI*> Fill(Layout& layout, std::vector<SIZE> sizes) {
    layout.SetManager(&manager_, nullptr, false);
    std::vector<CControlUI*> kids;
    for (SIZE s : sizes) {
      kids.push_back(new CControlUI);
      kids.back()->SetFixedWidth(s.cx);
      kids.back()->SetFixedHeight(s.cy);
      layout.Add(kids.back());
    }
    return kids;
  }
  UiLib::testing::FakePaintManager manager_;
};

TEST_F(AxisLayouts, ColumnAlignsOnBothAxes) {
  for (const AlignCase& c : kColumnCases) {
    const std::string what = UiLib::CUiString(c.main).ToUtf8();
    CColumnLayoutUI column;
    auto kids = Fill(column, {{40, 20}, {40, 20}, {40, 20}});
    column.SetAttribute(u"main_axis_align", c.main);
    column.SetAttribute(u"cross_axis_align", c.cross);
    column.SetPos({0, 0, 100, 100});
    for (size_t i = 0; i < kids.size(); ++i) {
      const RECT r = kids[i]->GetPos();
      EXPECT_EQ(r.top, c.starts[i]) << what << " child " << i;
      EXPECT_EQ(r.bottom - r.top, 20) << what;
      EXPECT_EQ(r.left, c.left) << what;
      EXPECT_EQ(r.right - r.left, 40) << what;
    }
  }
}

TEST_F(AxisLayouts, RowAlignsOnBothAxes) {
  // With the axes swapped, starts holds the expected left edges here and the field named left
  // holds the expected top.
  for (const AlignCase& c : kColumnCases) {
    const std::string what = UiLib::CUiString(c.main).ToUtf8();
    CRowLayoutUI row;
    auto kids = Fill(row, {{20, 40}, {20, 40}, {20, 40}});
    row.SetAttribute(u"main_axis_align", c.main);
    row.SetAttribute(u"cross_axis_align", c.cross);
    row.SetPos({0, 0, 100, 100});
    for (size_t i = 0; i < kids.size(); ++i) {
      const RECT r = kids[i]->GetPos();
      EXPECT_EQ(r.left, c.starts[i]) << what << " child " << i;
      EXPECT_EQ(r.right - r.left, 20) << what;
      EXPECT_EQ(r.top, c.left) << what;
      EXPECT_EQ(r.bottom - r.top, 40) << what;
    }
  }
}

// A stretching child takes what the fixed ones leave, and the alignment no longer applies.
TEST_F(AxisLayouts, FlexibleChildCancelsMainAlignment) {
  CColumnLayoutUI column;
  // The middle child has height 0, which counts as no fixed size: it gets 100 - 20 - 30 = 50
  // pixels, from 20 to 70. Centering would need free space, and none remains.
  auto kids = Fill(column, {{40, 20}, {40, 0}, {40, 30}});
  column.SetAttribute(u"main_axis_align", u"center");
  column.SetPos({0, 0, 100, 100});
  EXPECT_EQ(kids[0]->GetPos().top, 0);
  EXPECT_EQ(kids[1]->GetPos().top, 20);
  EXPECT_EQ(kids[1]->GetPos().bottom, 70);
  EXPECT_EQ(kids[2]->GetPos().top, 70);
}

struct ShrinkCase {
  const char* what;
  int match_width;
  int match_min;
  int expected;
};

// Fixed children 30 pixels wider than the row: the last "matchparent" child gives it up.
TEST_F(AxisLayouts, RowShrinksTheMatchParentChild) {
  const ShrinkCase cases[] = {
      {"by the overflow", 50, 0, 20},
      {"not below zero", 20, 0, 0},
      {"then raised to its minimum", 50, 25, 25},
  };
  for (const ShrinkCase& c : cases) {
    CRowLayoutUI row;
    // Makes the two widths add up to 130 in each case. For a 50-pixel second child the first is 80
    // wide, and 50 - 30 leaves 20; for a 20-pixel one, 20 - 30 is held at 0.
    const int first = 100 + 30 - c.match_width;
    auto kids = Fill(row, {{first, 10}, {c.match_width, 10}});
    kids[1]->SetMatchParent(true);
    kids[1]->SetMinWidth(c.match_min);
    row.SetPos({0, 0, 100, 10});
    EXPECT_EQ(kids[0]->GetPos().right - kids[0]->GetPos().left, first) << c.what;
    EXPECT_EQ(kids[1]->GetPos().right - kids[1]->GetPos().left, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace lumo
