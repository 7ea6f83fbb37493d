/*
 * Checks which page a tab layout selects, shows and focuses as pages are selected, inserted and
 * removed and the layout is resized. The fixture puts three plain pages into a 100 by 50 layout
 * bound to a fake paint manager. The tests then compare the layout's own state with the
 * notifications, focus and tab moves that the manager recorded.
 */
#include <gtest/gtest.h>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/tab_layout_ui.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"

namespace UiLib {
namespace {

class TabLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    // At 96 dpi one dp is one pixel, so the expected positions can be written as plain numbers.
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    tabs_.SetManager(&manager_, nullptr, false);
    for (CControlUI*& page : pages_) {
      page = new CControlUI;
      ASSERT_TRUE(tabs_.Add(page));
    }
    tabs_.SetPos({0, 0, 100, 50});
  }
  int TabSelects() const {
    int n = 0;
    for (const auto& note : manager_.notifications) n += std::get<1>(note) == u"tabselect";
    return n;
  }

  // Declared before tabs_, so it is destroyed after the layout that was given its address.
  testing::FakePaintManager manager_;
  CTabLayoutUI tabs_;
  CControlUI* pages_[3] = {};
};

TEST_F(TabLayout, FirstVisiblePageIsSelectedAndTheOthersHidden) {
  EXPECT_EQ(tabs_.GetCurSel(), 0);
  EXPECT_TRUE(pages_[0]->IsVisible());
  EXPECT_FALSE(pages_[1]->IsVisible());
  EXPECT_FALSE(pages_[2]->IsVisible());
  EXPECT_EQ(tabs_.GetInterface(u"TabLayout"), &tabs_);
  EXPECT_NE(tabs_.GetInterface(u"Container"), nullptr);
}

TEST_F(TabLayout, SelectItemShowsFocusesAndTellsOnce) {
  EXPECT_TRUE(tabs_.SelectItem(0));  // already selected: nothing sent
  EXPECT_EQ(TabSelects(), 0);
  EXPECT_FALSE(tabs_.SelectItem(3));
  EXPECT_FALSE(tabs_.SelectItem(-1));
  EXPECT_EQ(tabs_.GetCurSel(), 0);

  pages_[2]->SetAttribute(u"padding", u"5,5,5,5");
  tabs_.SetAttribute(u"selectedid", u"2");
  EXPECT_EQ(tabs_.GetCurSel(), 2);
  EXPECT_TRUE(pages_[2]->IsVisible());
  EXPECT_FALSE(pages_[0]->IsVisible());
  EXPECT_EQ(manager_.focus, pages_[2]);
  ASSERT_EQ(manager_.tab_moves.size(), 1u);
  EXPECT_TRUE(manager_.tab_moves[0]);
  ASSERT_EQ(TabSelects(), 1);
  EXPECT_EQ(std::get<2>(manager_.notifications.back()), 2u);
  const RECT placed = pages_[2]->GetPos();
  // Padding 5 inside 0,0,100,50 gives left 0 + 5 and bottom 50 - 5.
  EXPECT_EQ(placed.left, 5);
  EXPECT_EQ(placed.bottom, 45);
  // A hidden page keeps its rectangle.
  const RECT before = pages_[0]->GetPos();
  tabs_.SetPos({0, 0, 200, 80});
  EXPECT_EQ(pages_[0]->GetPos().right, before.right);
  EXPECT_EQ(pages_[2]->GetPos().right, 195);
}

TEST_F(TabLayout, InsertionAndRemovalKeepTheSelectedPage) {
  ASSERT_TRUE(tabs_.SelectItem(2));
  auto* inserted = new CControlUI;
  ASSERT_TRUE(tabs_.AddAt(inserted, 0));
  // The new page takes index 0, so the selected page moves from 2 to 3 and stays selected.
  EXPECT_EQ(tabs_.GetCurSel(), 3);
  EXPECT_TRUE(inserted->IsVisible());  // insertion before the selection does not hide it
  auto* appended = new CControlUI;
  ASSERT_TRUE(tabs_.AddAt(appended, 4));
  EXPECT_FALSE(appended->IsVisible());

  ASSERT_TRUE(tabs_.Remove(pages_[0]));  // before the selection
  // The order is now inserted, pages_[1], pages_[2], appended, so the selection follows its page
  // from 3 to 2.
  EXPECT_EQ(tabs_.GetCurSel(), 2);
  EXPECT_EQ(tabs_.GetItemAt(2), pages_[2]);

  ASSERT_TRUE(tabs_.Remove(pages_[2]));  // the selected page: the first one takes over
  EXPECT_EQ(tabs_.GetCurSel(), 0);
  EXPECT_TRUE(tabs_.GetItemAt(0)->IsVisible());
  EXPECT_FALSE(tabs_.Remove(nullptr));

  tabs_.RemoveAll();
  EXPECT_EQ(tabs_.GetCurSel(), -1);
  manager_.ProcessCleanup();
}

}  // namespace
}  // namespace UiLib
