/*
 * Turns an image index into a place on one of two sheets. The constant table holds runs of
 * consecutive keys, MappedImageIndex finds the run by binary search, and ImageCellOf splits the
 * answer, or the index itself when there is none, into row and column.
 */
#include "ui/controls/text_view/image_index_map.h"

#include <algorithm>
#include <iterator>

namespace UiLib {

namespace {

// Runs of keys with their first value: key first..last maps to value first.. rising by 1.
struct Run {
  int32_t first_key;
  // Inclusive, and the only field the search compares, so runs must stay in ascending order and
  // must not overlap.
  int32_t last_key;
  int32_t first_value;
};

// Ordered by key; 144 keys in all (151 and 275 both map to 181).
constexpr Run kRuns[] = {
    {1, 7, 108},     {9, 9, 116},     {10, 10, 115},   {11, 12, 117},   {14, 15, 119},
    {17, 24, 121},   {26, 26, 129},   {28, 30, 130},   {32, 33, 133},   {42, 44, 135},
    {46, 48, 138},   {50, 50, 141},   {52, 53, 142},   {58, 58, 144},   {60, 60, 145},
    {64, 67, 146},   {70, 70, 150},   {72, 72, 151},   {82, 83, 152},   {87, 90, 154},
    {99, 99, 158},   {110, 110, 191}, {119, 122, 192}, {124, 124, 196}, {126, 127, 197},
    {129, 132, 199}, {135, 135, 203}, {145, 147, 204}, {149, 150, 207}, {151, 151, 181},
    {153, 153, 209}, {155, 155, 210}, {158, 158, 211}, {162, 163, 212}, {165, 168, 214},
    {170, 170, 218}, {179, 180, 219}, {187, 187, 221}, {191, 191, 222}, {201, 201, 223},
    {204, 204, 224}, {206, 206, 225}, {208, 211, 226}, {215, 216, 230}, {219, 221, 232},
    {224, 224, 235}, {228, 228, 236}, {231, 231, 237}, {234, 234, 238}, {238, 238, 239},
    {245, 249, 159}, {251, 261, 164}, {263, 265, 175}, {267, 267, 178}, {272, 273, 179},
    {275, 279, 181}, {281, 282, 186}, {289, 289, 188}, {293, 294, 189}, {340, 341, 246},
    {393, 394, 248}, {397, 397, 252}, {430, 432, 240}, {443, 443, 243}, {448, 448, 244},
    {455, 455, 245},
};

}  // namespace

std::optional<int32_t> MappedImageIndex(int32_t index) {
  // The first run whose last key is not below the index.
  const Run* run = std::lower_bound(std::begin(kRuns), std::end(kRuns), index,
                                    [](const Run& r, int32_t key) { return r.last_key < key; });
  // The run found may start after the index: 8 lands on the run of 9 and is refused, while 456 is
  // past the last run.
  if (run == std::end(kRuns) || index < run->first_key) return std::nullopt;
  // Index 90 lies in the run 87 to 90 starting at 154, which gives 154 + 3 = 157.
  return run->first_value + (index - run->first_key);
}

ImageCell ImageCellOf(int32_t index) {
  const std::optional<int32_t> mapped = MappedImageIndex(index);
  // The clamp keeps the row and column below from going negative for an unmapped index.
  const int32_t cell = mapped ? *mapped : std::max<int32_t>(index, 0);
  return {mapped ? 1 : 0, cell, cell / kImageSheetColumns, cell % kImageSheetColumns};
}

}  // namespace UiLib
