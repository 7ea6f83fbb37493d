/*
 * Works out a column count, cell width and spacing from the available width, then walks the
 * children by index and gives each visible, non-floating one a cell in a row as tall as its
 * tallest entry. The summed row heights go to ProcessScrollBar, and the vertical bar's position
 * shifts the next layout upwards. Once a vertical bar exists, DoEvent creates a ScrollHelper that
 * sees events before the container does and whose timer ticks are routed back to it here.
 */
#include "ui/LumoComponents/src/layouts/grid_layout.h"

#include <algorithm>
#include <string_view>

#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/detail/linear_layout_math.h"

namespace lumo {

using UiLib::CControlUI;
using UiLib::CDPI;
using UiLib::detail::BarShown;
using UiLib::detail::ClampExtent;

namespace {

constexpr int kTickMs = 30;

// Measures the child at the width it will have inside the cell, because its height may depend on
// that width: a cell of 100 with padding of 5 on both sides is measured at 90. The vertical
// padding is added after the height limits.
int OuterHeight(CControlUI* child, int cell_width) {
  const RECT pad = child->GetPadding();
  const int w =
      ClampExtent(cell_width - pad.left - pad.right, child->GetMinWidth(), child->GetMaxWidth());
  const int h =
      ClampExtent(child->Measure({w, 99999}).cy, child->GetMinHeight(), child->GetMaxHeight());
  return h + pad.top + pad.bottom;
}

}  // namespace

CGridLayout::CGridLayout() = default;

CGridLayout::~CGridLayout() {
  // Kills the timer while its owner still stands; the helper's own destructor then finds nothing
  // running.
  if (scroller_ != nullptr) scroller_->Stop();
}

void CGridLayout::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  const RECT r = InnerRect();
  const int width = r.right - r.left;
  if (items_.IsEmpty()) {
    ProcessScrollBar(r, 0, 0);
    return;
  }
  // Below 1 the item width and the column count would divide by zero.
  const int item_width = std::max(1, item_width_);
  const int min_columns = std::max(1, min_columns_);
  const int p = child_padding_;
  int c = std::max(min_columns, width / item_width);
  int cell = item_width;
  // Width the columns need, counting padding only between cells without side padding, or once per
  // column with it. For width 320, items of 100 and padding 10, three columns need exactly 320 and
  // fit.
  const int need = no_side_padding_ ? item_width * c + p * (c - 1) : (item_width + p) * c;
  if (need > width) {
    // Drops a column if the minimum allows it, otherwise narrows the cells. At width 310 the same
    // items fall to two columns. With a minimum of 3, width 300, items of 120 and padding 10, the
    // cell becomes 300 / 3 - 10 = 90.
    if (c > min_columns) {
      --c;
    } else {
      cell = width / c - p;
    }
  }
  const int free = width - cell * c;
  // Without side padding the free width goes between the cells; with it each column gets an equal
  // part, half of which is put before the first cell.
  const int spacing = no_side_padding_ && c > 1 ? free / (c - 1) : free / c;
  columns_ = c;
  cell_width_ = cell;
  spacing_ = spacing;

  const int x0 = r.left;
  int y = r.top - (BarShown(v_bar_) ? v_bar_->GetScrollPos() : 0);
  int x = x0;
  int row_height = 0;
  int total = 0;
  const int count = items_.GetSize();
  for (int i = 0; i < count; ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    // Columns follow the child index, so a hidden child leaves its cell empty instead of pulling
    // later ones forward.
    const bool row_ends = (i + 1) % c == 0;
    if (child->IsVisible() && !child->IsFloat()) {
      if (row_height == 0) {
        // The row is as tall as its tallest child up to the row's last index.
        const int row_last = std::min(count - 1, i + (c - 1 - i % c));
        for (int j = i; j <= row_last; ++j) {
          row_height = std::max(row_height, OuterHeight(static_cast<CControlUI*>(items_[j]), cell));
        }
      }
      const RECT pad = child->GetPadding();
      if (!no_side_padding_ && i % c == 0) x += spacing / 2;
      child->SetPos({x + pad.left, y + pad.top, x + cell - pad.right, y + row_height - pad.bottom});
    } else if (child->IsVisible()) {
      SetFloatPos(i);
    }
    if (!row_ends) {
      x += spacing + cell;
      // An unfinished last row adds its height here, as the branch for a row's end is not reached
      // for it.
      if (i == count - 1) total += row_height;
    } else {
      y += row_height + p;
      total += row_height + p;
      x = x0;
      row_height = 0;
    }
  }
  RECT bars = GetPos();
  if (v_bar_ != nullptr && !v_bar_->IsFloat() && v_bar_->IsVisible()) {
    bars.right -= v_bar_->GetFixedWidth();
  }
  if (BarShown(h_bar_)) bars.bottom -= h_bar_->GetFixedHeight();
  ProcessScrollBar(bars, 0, total);
}

void CGridLayout::DoEvent(UiLib::UiEvent& event) {
  // Created on the first event after the vertical bar appears and then kept, so velocity and timer
  // state survive between events.
  if (scroller_ == nullptr && v_bar_ != nullptr) {
    scroller_ = std::make_unique<ScrollHelper>(this, nullptr, CDPI::GetInstance()->ScaleY(8),
                                               CDPI::GetInstance()->ScaleY(60), kTickMs);
  }
  if (scroller_ != nullptr) {
    // Ticks are used up here; timer events with another id go on to the container.
    if (event.Type == UiLib::kEventTimer && event.wParam == ScrollHelper::kTimerId) {
      scroller_->OnTick();
      return;
    }
    if (scroller_->HandleEvent(event)) return;
  }
  CContainerUI::DoEvent(event);
}

void CGridLayout::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  const std::u16string_view key(name);
  if (key == u"maxitemsize") {
    const char16_t* end = nullptr;
    item_width_ = UiLib::ParseScaledValueX(value, &end, UiLib::kUnitDp);
    // One separator character, then the height.
    if (end != nullptr && *end != 0)
      item_height_ = UiLib::ParseScaledValueY(end + 1, nullptr, UiLib::kUnitDp);
  } else if (key == u"mincolumn") {
    min_columns_ = UiLib::detail::ParseDecimal(value);
  } else if (key == u"sidepadding") {
    // Only the exact text "false" turns side padding off; other text turns it on.
    no_side_padding_ = std::u16string_view(value) == u"false";
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

}  // namespace lumo
