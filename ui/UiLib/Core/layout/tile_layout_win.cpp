/*
 * Lays out visible tiles row by row and centres each one in its cell. The setters store the item
 * size and column count and ask for an update; SetPos then derives the columns, places the
 * children and hands the needed height to ProcessScrollBar. A counter of placed tiles decides
 * where rows begin and end, so hidden and floating children take no cell.
 */
#include <algorithm>
#include <string_view>

#include "ui/UiLib/Core/layout/detail/linear_layout_math.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/tile_layout_ui.h"

namespace UiLib {

using detail::BarShown;
using detail::ClampExtent;

namespace {

// Used both when a row is measured and when a tile is placed, so a tile's limits count the same in
// both.
SIZE ClampSize(SIZE sz, const CControlUI& c) {
  return {ClampExtent(sz.cx, c.GetMinWidth(), c.GetMaxWidth()),
          ClampExtent(sz.cy, c.GetMinHeight(), c.GetMaxHeight())};
}

}  // namespace

void* CTileLayoutUI::GetInterface(const char16_t* name) {
  if (std::u16string_view(name) == u"TileLayout") return this;
  return CContainerUI::GetInterface(name);
}

void CTileLayoutUI::SetItemSize(SIZE size) {
  if (item_size_.cx == size.cx && item_size_.cy == size.cy) return;
  item_size_ = size;
  NeedUpdate();
}

void CTileLayoutUI::SetColumns(int columns) {
  // SetPos divides by columns_, so zero must not get in here.
  if (columns < 1) return;
  columns_ = columns;
  NeedUpdate();
}

void CTileLayoutUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  RECT r = InnerRect();
  if (items_.IsEmpty()) {
    ProcessScrollBar(r, 0, 0);
    return;
  }
  if (BarShown(v_bar_) && !v_bar_->IsFloat()) r.right -= v_bar_->GetFixedWidth();
  if (BarShown(h_bar_)) r.bottom -= h_bar_->GetFixedHeight();

  const int width = r.right - r.left;
  // Overwrites columns_ for later passes too: 300 / 100 gives 3, while 300 / 400 gives 0 and is
  // raised to 1 below.
  if (item_size_.cx > 0) columns_ = width / item_size_.cx;
  // An item wider than the room still gets a column.
  if (columns_ == 0) columns_ = 1;
  int cell_width = width / columns_;
  if (BarShown(h_bar_)) cell_width = (width + h_bar_->GetScrollRange()) / columns_;

  const int v_pos = BarShown(v_bar_) ? v_bar_->GetScrollPos() : 0;
  int y = r.top - v_pos;
  const int row_x = r.left - (BarShown(h_bar_) ? h_bar_->GetScrollPos() : 0);
  int x = row_x;
  int placed = 0;
  int row_height = 0;
  int needed = 0;
  const int half = child_padding_ / 2;
  // `before` is the number of tiles placed so far: with two columns, 0, 2 and 4 start a row, and 1
  // and 3 end one.
  auto first_of_row = [&](int before) { return before % columns_ == 0; };
  auto last_of_row = [&](int before) { return (before + 1) % columns_ == 0; };
  for (int i = 0; i < items_.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    const int cell_right = x + cell_width;
    if (first_of_row(placed)) {
      // The row is as tall as its tallest tile. (A tile's fixed size does not depend on the
      // room its cell offers, so the cell widths play no part here.)
      int seen = 0;
      for (int j = i; j < items_.GetSize() && seen < columns_; ++j) {
        auto* tile = static_cast<CControlUI*>(items_[j]);
        if (!tile->IsVisible() || tile->IsFloat()) continue;
        const RECT pad = tile->GetPadding();
        const SIZE sz = ClampSize(tile->GetFixedSize(), *tile);
        row_height = std::max(row_height, int(sz.cy + pad.top + pad.bottom));
        ++seen;
      }
    }
    const RECT pad = child->GetPadding();
    // With width 200, two columns and child padding 10, half is 5: the cells 0..100 and 100..200
    // shrink to 0..95 and 105..200.
    const int cell_left = x + pad.left + (first_of_row(placed) ? 0 : half);
    const int cell_right_in = cell_right - pad.right - (last_of_row(placed) ? 0 : half);
    const int cell_top = y + pad.top;
    const int cell_bottom = y + row_height;
    ++placed;
    SIZE sz = child->GetFixedSize();
    if (sz.cx == 0) sz.cx = cell_right_in - cell_left;
    if (sz.cy == 0) sz.cy = cell_bottom - cell_top;
    sz = ClampSize(sz, *child);
    // A tile 50 wide in a cell from 100 to 200 gets left (100 - 50 + 200) / 2 = 125.
    const int left = (cell_left - sz.cx + cell_right_in) / 2;
    const int top = (cell_top - sz.cy + cell_bottom) / 2;
    child->SetPos({left, top, left + sz.cx, top + sz.cy});
    if (placed % columns_ == 0) {
      x = row_x;
      y += row_height + child_padding_;
      row_height = 0;
    } else {
      x = cell_right;
    }
    // v_pos was taken off y, so it is added back to keep the height independent of the scroll
    // position.
    needed = cell_bottom - r.top + v_pos;
  }
  ProcessScrollBar(r, 0, needed);
}

void CTileLayoutUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  const std::u16string_view key(name);
  if (key == u"itemsize") {
    const char16_t* end = nullptr;
    SIZE size;
    // For "30px,40" the width parse leaves end at the comma, so the height is read from "40".
    size.cx = ParseScaledValueX(value, &end, kUnitDp);
    // One separator character, then the height.
    size.cy = end != nullptr && *end != u'\0' ? ParseScaledValueY(end + 1, nullptr, kUnitDp) : 0;
    SetItemSize(size);
  } else if (key == u"columns") {
    SetColumns(detail::ParseDecimal(value));
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

}  // namespace UiLib
