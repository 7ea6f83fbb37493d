#include <gtest/gtest.h>

#include <string>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "ui/UiLib/Core/layout/tile_layout_ui.h"

namespace UiLib {
namespace {

std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

class TileLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    tiles_.SetManager(&manager_, nullptr, false);
  }
  CControlUI* AddTile(const char16_t* width, const char16_t* height) {
    auto* tile = new CControlUI;
    tile->SetAttribute(u"width", width);
    tile->SetAttribute(u"height", height);
    tiles_.Add(tile);
    return tile;
  }

  testing::FakePaintManager manager_;
  CTileLayoutUI tiles_;
};

TEST_F(TileLayout, ItemWidthDecidesTheColumns) {
  AddTile(u"0", u"20");
  struct Case {
    const char16_t* item_size;
    int width, columns;
  } cases[] = {
      {u"100,50", 300, 3},  // overwrites the "columns" below
      {u"400,50", 300, 1},  // wider than the room: still one column
      {u"0,50", 300, 5},    // no item width: "columns" stands
  };
  for (const Case& c : cases) {
    tiles_.SetAttribute(u"columns", u"5");
    tiles_.SetAttribute(u"itemsize", c.item_size);
    tiles_.SetPos({0, 0, c.width, 100});
    EXPECT_EQ(tiles_.GetColumns(), c.columns) << std::u16string(c.item_size).size();
  }
  tiles_.SetAttribute(u"columns", u"0");  // ignored
  EXPECT_EQ(tiles_.GetColumns(), 5);
  tiles_.SetAttribute(u"itemsize", u"30px,40");
  EXPECT_EQ(tiles_.GetItemSize().cx, 30);
  EXPECT_EQ(tiles_.GetItemSize().cy, 40);
}

TEST_F(TileLayout, FiveTilesInTwoColumnsShareHalfTheChildPadding) {
  tiles_.SetAttribute(u"columns", u"2");
  tiles_.SetAttribute(u"childpadding", u"10");
  CControlUI* t[5];
  for (auto& tile : t) tile = AddTile(u"0", u"30");
  tiles_.SetPos({0, 0, 200, 300});
  // First of a row: no half padding on the left; last of a row: none on the right. The lone
  // tile of the last row starts its row but does not end a full one.
  EXPECT_EQ(Show(t[0]->GetPos()), "0,0,95,30");
  EXPECT_EQ(Show(t[1]->GetPos()), "105,0,200,30");
  EXPECT_EQ(Show(t[2]->GetPos()), "0,40,95,70");
  EXPECT_EQ(Show(t[3]->GetPos()), "105,40,200,70");
  EXPECT_EQ(Show(t[4]->GetPos()), "0,80,95,110");
}

TEST_F(TileLayout, SmallerTileIsCentredInItsCell) {
  tiles_.SetAttribute(u"columns", u"2");
  AddTile(u"0", u"30");
  CControlUI* small = AddTile(u"50", u"20");
  tiles_.SetPos({0, 0, 200, 100});
  EXPECT_EQ(Show(small->GetPos()), "125,5,175,25");
}

}  // namespace
}  // namespace UiLib
