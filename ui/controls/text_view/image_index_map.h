// Where the text view finds the picture of an image index: its image sheets hold 15 cells a
// row; an index the map knows is drawn as the mapped cell of the second sheet, any other as
// that cell of the first sheet. Portable: no window calls.
#pragma once

#include <cstdint>
#include <optional>

namespace UiLib {

inline constexpr int kImageSheetColumns = 15;

struct ImageCell {
  int sheet;  // 0 the first sheet, 1 the second
  int32_t cell;
  int32_t row;
  int32_t column;
};

// The second sheet's cell of an index, or none.
std::optional<int32_t> MappedImageIndex(int32_t index);
// The sheet and cell an index is drawn from; an index below 0 is cell 0 of the first sheet.
ImageCell ImageCellOf(int32_t index);

}  // namespace UiLib
