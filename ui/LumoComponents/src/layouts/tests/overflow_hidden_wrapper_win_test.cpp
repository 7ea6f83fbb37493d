/*
 * Checks which items a wrapper hides when its inner layout is larger than the room it gets, and
 * what it tells its listeners. The fixture nests six 30-pixel items in a vertical layout inside
 * the wrapper, and each SetPos call then recomputes what is hidden. The fake manager collects the
 * notifications, so the tests can see both the reported index and whether a repeated result stays
 * silent.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "ui/LumoComponents/src/layouts/overflow_hidden_wrapper.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"

namespace lumo {
namespace {

using UiLib::CControlUI;

class OverflowWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    wrapper_.SetManager(&manager_, nullptr, false);
    auto* inner = new UiLib::CVerticalLayoutUI;
    wrapper_.Add(inner);
    for (int i = 0; i < 6; ++i) {
      items_.push_back(new CControlUI);
      items_.back()->SetFixedHeight(30);
      inner->Add(items_.back());
    }
  }
  // The first hidden index of each "overflowhiddenchanged" sent so far.
  std::vector<int> Sent() const {
    std::vector<int> sent;
    for (const auto& [sender, type, wparam] : manager_.notifications) {
      if (sender == &wrapper_ && type == u"overflowhiddenchanged") {
        sent.push_back(static_cast<int>(wparam));
      }
    }
    return sent;
  }
  // Declared before the wrapper, so it is destroyed after it and outlives the control bound to it.
  UiLib::testing::FakePaintManager manager_;
  COverflowHiddenWrapperUI wrapper_;
  std::vector<CControlUI*> items_;
};

TEST_F(OverflowWrapper, HidesWhatDoesNotFitAndReportsOnlyChanges) {
  // Items end at 30, 60, 90 and 120, so the fourth, index 3, is the first past 100.
  wrapper_.SetPos({0, 0, 100, 100});
  EXPECT_EQ(wrapper_.GetFirstHiddenIndex(), 3);
  EXPECT_EQ(wrapper_.GetHiddenCount(), 3);
  EXPECT_TRUE(items_[2]->IsVisible());
  EXPECT_FALSE(items_[3]->IsVisible());
  EXPECT_FALSE(items_[5]->IsVisible());
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0], 3);

  wrapper_.SetPos({0, 0, 100, 100});
  EXPECT_EQ(Sent().size(), 1u) << "the same result is not sent again";

  wrapper_.SetPos({0, 0, 100, 300});
  EXPECT_EQ(wrapper_.GetFirstHiddenIndex(), -1);
  EXPECT_EQ(wrapper_.GetHiddenCount(), 0);
  EXPECT_TRUE(items_[5]->IsVisible());
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent()[1], -1);
}

// The last item is the indicator: shown while something is hidden, with room made for it.
TEST_F(OverflowWrapper, IndicatorTakesTheRoomOfHiddenItems) {
  wrapper_.SetAttribute(u"lastchild_overflow_indicator", u"true");
  wrapper_.SetPos({0, 0, 100, 300});
  EXPECT_FALSE(items_[5]->IsVisible()) << "nothing hidden, no indicator";
  // Nothing was hidden before either, so the first layout brings no notification.
  EXPECT_TRUE(Sent().empty());

  // The 30-pixel indicator leaves 70 for the others. Items 0 and 1 end at 60 and stay, item 2
  // would end at 90. The hidden count of 3 covers items 2 to 4 and not the indicator, which moves
  // up to 60.
  wrapper_.SetPos({0, 0, 100, 100});
  EXPECT_EQ(wrapper_.GetFirstHiddenIndex(), 2);
  EXPECT_EQ(wrapper_.GetHiddenCount(), 3);
  EXPECT_TRUE(items_[1]->IsVisible());
  EXPECT_FALSE(items_[2]->IsVisible());
  EXPECT_TRUE(items_[5]->IsVisible());
  EXPECT_EQ(items_[5]->GetPos().top, 60);
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(OverflowWrapper, HorizontalAndBufferAndSecondChild) {
  wrapper_.SetAttribute(u"direction", u"horizontal");
  wrapper_.SetAttribute(u"indicator_buffer_size", u"20");
  // A vertical inner layout gives each item the full width: all pass a 100 - 20 limit.
  wrapper_.SetPos({0, 0, 100, 400});
  EXPECT_EQ(wrapper_.GetHiddenCount(), 6);
  EXPECT_EQ(wrapper_.GetFirstHiddenIndex(), 0);

  const RECT before = wrapper_.GetPos();
  // The wrapper works with exactly one child; with a second one SetPos leaves even its own
  // rectangle as it was.
  wrapper_.Add(new CControlUI);
  wrapper_.SetPos({0, 0, 300, 300});
  EXPECT_EQ(wrapper_.GetPos().right, before.right) << "two children: nothing moves";
}

}  // namespace
}  // namespace lumo
