/*
 * Drives a region selection through Begin, Update and End with made-up points and checks its
 * threshold, its clamping and the rectangles it asks to have repainted. No window or real mouse is
 * involved: the button state is written into the thread's keyboard table, and the repaint callback
 * records into a vector.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/window/region_selection_manager.h"

namespace UiLib {
namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The thread's view of the left button, as Update reads it through GetKeyState.
void SetLeftButton(bool down) {
  BYTE keys[256];
  ASSERT_TRUE(GetKeyboardState(keys));
  // The high bit marks a key as down, which GetKeyState reports as a negative value. The other 255
  // entries are written back as read.
  keys[VK_LBUTTON] = down ? 0x80 : 0;
  ASSERT_TRUE(SetKeyboardState(keys));
  ASSERT_EQ(GetKeyState(VK_LBUTTON) < 0, down);
}

class RegionSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must precede any Update, which ends the selection when it finds the button up.
    SetLeftButton(true);
    selection_.SetBounds({0, 0, 200, 100});
  }
  void TearDown() override { SetLeftButton(false); }

  std::vector<RECT> invalidated_;
  // Declared after the vector its callback writes to, so it is destroyed first.
  RegionSelectionManager selection_{[this](const RECT& r) { invalidated_.push_back(r); }};
};

TEST_F(RegionSelection, DragStartsOnlyPastTenDp) {
  for (int dpi : {96, 144}) {
    CDPI::GetInstance()->InitWithScreenDpi(dpi, dpi);
    const int threshold = CDPI::GetInstance()->ScaleX(10);
    invalidated_.clear();
    selection_.Begin({50, 50});
    EXPECT_TRUE(selection_.IsActive());
    // Exactly at the threshold on both axes is not yet a drag. At 96 DPI that is (60, 60); the
    // next point, (50, 61), exceeds it on one axis and starts the drag.
    selection_.Update({50 + threshold, 50 + threshold});
    EXPECT_FALSE(selection_.IsDragging()) << dpi;
    EXPECT_TRUE(selection_.GetSelectionRect().IsNull());
    selection_.Update({50, 50 + threshold + 1});
    EXPECT_TRUE(selection_.IsDragging()) << dpi;
    EXPECT_TRUE(SameRect(selection_.GetSelectionRect(), {50, 50, 50, 51 + threshold}));
    // The old (empty) rectangle and the new one are repainted.
    ASSERT_EQ(invalidated_.size(), 2u);
    EXPECT_TRUE(SameRect(invalidated_[1], {50, 50, 50, 51 + threshold}));
    selection_.End();
    EXPECT_FALSE(selection_.IsActive());
    EXPECT_EQ(invalidated_.size(), 3u);
  }
  EXPECT_EQ(selection_.GetColor(), 0x14000000u);
}

TEST_F(RegionSelection, ReleaseBelowThresholdRepaintsNothing) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  selection_.Begin({50, 50});
  selection_.Update({55, 55});
  SetLeftButton(false);
  selection_.Update({90, 90});
  EXPECT_FALSE(selection_.IsActive());
  selection_.End();
  EXPECT_TRUE(invalidated_.empty());
}

TEST_F(RegionSelection, SelectionIsClampedToTheBounds) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  selection_.Begin({150, 50});
  // The point is clamped to (200, 0), which with the start (150, 50) spans {150, 0, 200, 50}.
  selection_.Update({250, -30});
  ASSERT_TRUE(selection_.IsDragging());
  EXPECT_TRUE(SameRect(selection_.GetSelectionRect(), {150, 0, 200, 50}));
  EXPECT_EQ(selection_.GetVerticalEdge(), 3);
  EXPECT_EQ(selection_.GetHorizontalEdge(), 1);
  // Now left of and below the start, which therefore becomes the right and top edge.
  selection_.Update({20, 80});
  EXPECT_TRUE(SameRect(selection_.GetSelectionRect(), {20, 50, 150, 80}));
  EXPECT_EQ(selection_.GetVerticalEdge(), 5);
  EXPECT_EQ(selection_.GetHorizontalEdge(), 5);
  // The button came up between moves: the selection ends, repainting the last rectangle.
  SetLeftButton(false);
  invalidated_.clear();
  selection_.Update({30, 30});
  EXPECT_FALSE(selection_.IsActive());
  ASSERT_EQ(invalidated_.size(), 1u);
  EXPECT_TRUE(SameRect(invalidated_[0], {20, 50, 150, 80}));
}

}  // namespace
}  // namespace UiLib
