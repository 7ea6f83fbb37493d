/*
 * Checks the index table at chosen keys and by a full count, then the split of a cell into sheet,
 * row and column.
 */
#include "ui/controls/text_view/image_index_map.h"

#include <gtest/gtest.h>

namespace UiLib {
namespace {

TEST(ImageIndexMap, MapsTheListedKeysOnly) {
  // Run ends, gaps between runs, two keys sharing 181, and the extremes of the type.
  const struct {
    int32_t key;
    std::optional<int32_t> value;
  } cases[] = {
      {90, 157}, {151, 181}, {275, 181}, {455, 245}, {1, 108},        {7, 114},        {10, 115},
      {9, 116},  {261, 174}, {397, 252}, {0, {}},    {8, {}},         {13, {}},        {456, {}},
      {-1, {}},  {274, {}},  {280, {}},  {395, {}},  {INT32_MAX, {}}, {INT32_MIN, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(MappedImageIndex(c.key), c.value) << c.key;
  int keys = 0;
  // The sweep spans the whole table, keys 1 to 455, so a run widened or shortened by mistake
  // changes the total.
  for (int32_t key = -10; key < 1000; ++key) keys += MappedImageIndex(key).has_value();
  EXPECT_EQ(keys, 144);
}

TEST(ImageIndexMap, CellsOfFifteenARow) {
  const ImageCell mapped = ImageCellOf(90);
  EXPECT_EQ(mapped.sheet, 1);
  // 157 is 10 * 15 + 7, hence row 10 and column 7.
  EXPECT_EQ(mapped.cell, 157);
  EXPECT_EQ(mapped.row, 10);
  EXPECT_EQ(mapped.column, 7);
  const ImageCell plain = ImageCellOf(13);
  EXPECT_EQ(plain.sheet, 0);
  EXPECT_EQ(plain.cell, 13);
  EXPECT_EQ(plain.row, 0);
  EXPECT_EQ(plain.column, 13);
  EXPECT_EQ(ImageCellOf(16).row, 1);
  EXPECT_EQ(ImageCellOf(16).column, 1);
  EXPECT_EQ(ImageCellOf(-5).cell, 0);
}

}  // namespace
}  // namespace UiLib
