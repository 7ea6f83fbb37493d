/*
 * Checks how the grid divides its width into columns, how it stacks rows, and how the mouse wheel
 * scrolls it. The geometry tests fill a grid, set its attributes, call SetPos and read back the
 * cell numbers and child rectangles. The scroll test feeds wheel and timer events to DoEvent by
 * hand, so it runs without waiting for real time. The fake manager records the timers that are
 * set, which shows when the grid starts and stops its ticks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/LumoComponents/src/layouts/grid_layout.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "ui/controls/scroll_bar.h"

namespace lumo {
namespace {

using UiLib::CControlUI;

class GridLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    UiLib::RegisterScrollBar();
  }
  // A grid bound to the window, with `count` children of height 30.
  std::vector<CControlUI*> Fill(CGridLayout& grid, int count) {
    grid.SetManager(&manager_, nullptr, false);
    std::vector<CControlUI*> kids;
    for (int i = 0; i < count; ++i) {
      kids.push_back(new CControlUI);
      kids.back()->SetFixedHeight(30);
      grid.Add(kids.back());
    }
    return kids;
  }
  UiLib::testing::FakePaintManager manager_;
};

// One set of attributes for a 500-pixel grid with a child padding of 10, and the layout it has to
// give.
struct GridCase {
  const char* what;
  const char16_t* maxitemsize;
  const char16_t* mincolumn;
  const char16_t* sidepadding;  // null: left at its default
  int columns, cell, spacing;
  int first_left, second_left;  // of children 0 and 1
};

TEST_F(GridLayout, ColumnsCellsAndSpacing) {
  // Plain case: three 120-pixel cells leave 140 pixels for two gaps, 70 each, so child 1 starts at
  // 190. With side padding the 140 are split by three, giving 46, and half of that, 23, goes
  // before the first cell. A minimum of three columns shrinks 200-pixel cells to (500 - 3 * 10) /
  // 3 = 156, which leaves (500 - 468) / 2 = 16 per gap. With one-pixel cells the single spare
  // pixel spread over 498 gaps rounds to 0.
  const GridCase cases[] = {
      {"no side padding", u"120,80", u"1", nullptr, 3, 120, 70, 0, 190},
      {"\"false\" is no side padding", u"120,80", u"1", u"false", 3, 120, 70, 0, 190},
      {"side padding", u"120,80", u"1", u"true", 3, 120, 46, 23, 189},
      {"cells shrink to the minimum columns", u"200,80", u"3", nullptr, 3, 156, 16, 0, 172},
      {"item width below 1 counts as 1", u"0,80", u"1", nullptr, 499, 1, 0, 0, 1},
      {"column count below 1 counts as 1", u"600,80", u"0", nullptr, 1, 490, 10, 0, 0},
  };
  for (const GridCase& c : cases) {
    CGridLayout grid;
    auto kids = Fill(grid, 4);
    grid.SetAttribute(u"childpadding", u"10");
    grid.SetAttribute(u"maxitemsize", c.maxitemsize);
    grid.SetAttribute(u"mincolumn", c.mincolumn);
    if (c.sidepadding != nullptr) grid.SetAttribute(u"sidepadding", c.sidepadding);
    grid.SetPos({0, 0, 500, 400});
    EXPECT_EQ(grid.GetColumnCount(), c.columns) << c.what;
    EXPECT_EQ(grid.GetCellWidth(), c.cell) << c.what;
    EXPECT_EQ(grid.GetColumnSpacing(), c.spacing) << c.what;
    EXPECT_EQ(kids[0]->GetPos().left, c.first_left) << c.what;
    EXPECT_EQ(kids[0]->GetPos().right - kids[0]->GetPos().left, c.cell) << c.what;
    // With a single column child 1 starts the next row, so its left edge says nothing about the
    // spacing.
    if (c.columns > 1) {
      EXPECT_EQ(kids[1]->GetPos().left, c.second_left) << c.what;
    }
  }
}

// Rows follow the index, and a row is as tall as its tallest child.
TEST_F(GridLayout, RowsTakeTheTallestChild) {
  CGridLayout grid;
  auto kids = Fill(grid, 4);
  grid.SetAttribute(u"childpadding", u"10");
  grid.SetAttribute(u"maxitemsize", u"120,80");
  // Three columns fit, so children 0 to 2 share the first row. The 50-pixel child sets its height,
  // and its two neighbours are stretched from 30 to 50.
  kids[1]->SetFixedHeight(50);
  grid.SetPos({0, 0, 500, 400});
  EXPECT_EQ(kids[0]->GetPos().bottom, 50);
  EXPECT_EQ(kids[1]->GetPos().bottom, 50);
  EXPECT_EQ(kids[2]->GetPos().bottom, 50);
  EXPECT_EQ(kids[3]->GetPos().top, 60) << "the second row starts after the child padding";
  EXPECT_EQ(kids[3]->GetPos().bottom, 90);
  EXPECT_EQ(kids[3]->GetPos().left, 0);
}

// Packs the direction into the low word and the wheel delta into the high word. The cast to WORD
// keeps the bit pattern of -120, so it can be read back as a signed 16-bit value.
UiLib::UiEvent Wheel(bool down) {
  UiLib::UiEvent e{UiLib::kEventScrollWheel};
  e.wParam = MAKEWPARAM(down ? SB_LINEDOWN : SB_LINEUP, static_cast<WORD>(down ? -120 : 120));
  return e;
}

// The wheel drives the content through the window's timer, which goes with the grid.
TEST_F(GridLayout, WheelScrollsOnTheWindowTimer) {
  // Allocated on the heap so that the test can destroy the grid while the manager is still there
  // to be inspected.
  auto* grid = new CGridLayout;
  Fill(*grid, 40);
  grid->SetAttribute(u"maxitemsize", u"120,80");
  grid->EnableScrollBar(true, false);
  grid->SetPos({0, 0, 500, 100});
  // Without content beyond the 100-pixel view there would be nothing to scroll, and the later
  // checks would mean nothing.
  ASSERT_GT(grid->GetScrollRange().cy, 0);

  // The scroller is there after the first wheel event even though this one moves nothing and sets
  // no timer.
  UiLib::UiEvent up = Wheel(false);
  grid->DoEvent(up);
  ASSERT_NE(grid->GetScroller(), nullptr);
  EXPECT_FALSE(grid->GetScroller()->IsTimerRunning()) << "already at the top";
  EXPECT_EQ(manager_.timers.count({grid, ScrollHelper::kTimerId}), 0u);

  UiLib::UiEvent down = Wheel(true);
  grid->DoEvent(down);
  EXPECT_EQ(grid->GetScroller()->GetVelocity(), -8);
  EXPECT_EQ(manager_.timers.count({grid, ScrollHelper::kTimerId}), 1u);
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ((manager_.timers[{grid, ScrollHelper::kTimerId}]), 30u);
  // sqrt(8) * 4 = 8 ticks of a decaying step, then one that ends the scroll.
  int ticks = 0;
  // The limit of 50 ends the loop if the scroll never stops; the tick count checked below then
  // fails instead of the test hanging. The expected 8 decaying ticks follow from taking the root
  // of 8 as 2.
  while (grid->GetScroller()->IsTimerRunning() && ticks < 50) {
    UiLib::UiEvent tick{UiLib::kEventTimer};
    tick.wParam = ScrollHelper::kTimerId;
    grid->DoEvent(tick);
    ++ticks;
  }
  EXPECT_EQ(ticks, 9);
  // Steps 7, 6, 5, 4, 3, 2, 1, 0 of 8 at velocity 8.
  EXPECT_EQ(grid->GetScrollPos().cy, 7 + 6 + 5 + 4 + 3 + 2 + 1);
  EXPECT_FALSE(grid->GetScroller()->IsScrolling());
  EXPECT_EQ(manager_.timers.count({grid, ScrollHelper::kTimerId}), 0u);

  // Starts a new scroll so that a timer is pending when the grid is deleted.
  grid->DoEvent(down);
  EXPECT_EQ(manager_.timers.count({grid, ScrollHelper::kTimerId}), 1u);
  delete grid;
  EXPECT_EQ(manager_.timers.count({grid, ScrollHelper::kTimerId}), 0u)
      << "a grid that goes away stops its ticks";
}

}  // namespace
}  // namespace lumo
