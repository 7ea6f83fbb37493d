// The tab list's two box layouts: items with a width of their own keep it, the others share
// what is left, and the last adjustable item takes the rounding remainder.
#include <algorithm>

#include "ui/UiLib/Core/control/scroll_bar.h"
#include "ui/controls/tab_list.h"

namespace UiLib {

namespace {

// A missing bar and a hidden one are treated alike: neither takes room nor scrolls.
bool Shown(const CScrollBarBase* bar) { return bar != nullptr && bar->IsVisible(); }

// The upper limit is applied last and wins if the limits cross: Clamp(50, 80, 60) gives 60.
int Clamp(int value, int lowest, int highest) { return std::min(std::max(value, lowest), highest); }

}  // namespace

// Works in two passes: the first adds up what the items need and counts those without a width, the
// second places them. The position is stored first because InnerRect() takes no argument and has
// to see the new one.
void CTabListUI::LayoutHorizontal(RECT rect) {
  CControlUI::SetPos(rect);
  RECT r = InnerRect();
  if (GetCount() == 0) {
    ProcessScrollBar(r, 0, 0);
    return;
  }
  if (Shown(v_bar_)) r.right -= v_bar_->GetFixedWidth();
  if (Shown(h_bar_)) r.bottom -= h_bar_->GetFixedHeight();
  SIZE available{r.right - r.left, r.bottom - r.top};
  // Items are laid out over the whole scrollable width, not just the visible part: 300 visible
  // with a scroll range of 120 gives 420.
  if (Shown(h_bar_)) available.cx += h_bar_->GetScrollRange();

  int adjustables = 0;
  int fixed = 0;
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    if (!child->IsVisible() || child->IsFloat()) continue;
    const SIZE sz = child->EstimateSize(available);
    const RECT pad = child->GetPadding();
    // An estimate of zero marks an item as adjustable. Its padding still counts as fixed space
    // below.
    if (sz.cx == 0) {
      ++adjustables;
    } else {
      fixed += Clamp(sz.cx, child->GetMinWidth(), child->GetMaxWidth());
    }
    fixed += pad.left + pad.right;
    ++count;
  }
  // Gaps lie only between items, so three items with a child padding of 8 add 16.
  fixed += (count - 1) * child_padding_;
  // With 400 available, 100 fixed and two adjustable items, each gets 150. When the fixed part
  // already fills the space the share is 0, never negative.
  const int share = adjustables > 0 ? std::max(0, int(available.cx - fixed) / adjustables) : 0;

  const int scroll_x = Shown(h_bar_) ? h_bar_->GetScrollPos() : 0;
  int x = r.left - scroll_x;
  SIZE remaining = available;
  int remaining_fixed = fixed;
  int adjusted = 0;
  int needed = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    if (!child->IsVisible()) continue;
    // Floating items are placed on their own and do not move x, just as the first pass left them
    // out of the sums.
    if (child->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    const RECT pad = child->GetPadding();
    remaining.cx -= pad.left;
    SIZE sz = child->EstimateSize(remaining);
    if (sz.cx == 0) {
      ++adjusted;
      sz.cx = share;
      // Integer division can lose pixels, so the last adjustable item takes what is left: 100
      // split among three items without padding, gaps or limits gives 33, 33 and 34.
      if (adjusted == adjustables) {
        sz.cx = std::max(0, int(remaining.cx - remaining_fixed + pad.left));
      }
      sz.cx = Clamp(sz.cx, child->GetMinWidth(), child->GetMaxWidth());
    } else {
      sz.cx = Clamp(sz.cx, child->GetMinWidth(), child->GetMaxWidth());
      remaining_fixed -= sz.cx + pad.left + pad.right;
    }
    sz.cy = child->GetFixedHeight();
    // No fixed height means the item fills the available height less its own padding, before the
    // limits apply.
    if (sz.cy == 0) sz.cy = std::max(0, int(available.cy - pad.top - pad.bottom));
    sz.cy = Clamp(sz.cy, child->GetMinHeight(), child->GetMaxHeight());
    const RECT placed{x + pad.left, r.top + pad.top, x + pad.left + sz.cx, r.top + pad.top + sz.cy};
    child->SetPos(placed);
    x += sz.cx + pad.left + pad.right + child_padding_;
    // Summed apart from x, which starts shifted by the scroll position; the scroll bar needs the
    // content width regardless of scrolling.
    needed += sz.cx + pad.left + pad.right;
    remaining.cx -= sz.cx + pad.right + child_padding_;
  }
  needed += (count - 1) * child_padding_;
  ProcessScrollBar(r, needed, 0);
}

void CTabListUI::LayoutVertical(RECT rect) {
  CControlUI::SetPos(rect);
  RECT r = InnerRect();
  // A floating bar lies over the items, so it takes no room from them, though its scroll range and
  // position are still used below.
  const bool v_shown = Shown(v_bar_) && !v_bar_->IsFloat();
  const bool h_shown = Shown(h_bar_) && !h_bar_->IsFloat();
  if (v_shown) r.right -= v_bar_->GetFixedWidth();
  if (h_shown) r.bottom -= h_bar_->GetFixedHeight();
  if (GetCount() == 0) {
    ProcessScrollBar(r, 0, 0);
    return;
  }
  SIZE available{r.right - r.left, r.bottom - r.top};
  if (Shown(v_bar_)) available.cy += v_bar_->GetScrollRange();

  int adjustables = 0;
  int fixed = 0;
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    if (!child->IsVisible() || child->IsFloat()) continue;
    const SIZE sz = child->EstimateSize(available);
    const RECT pad = child->GetPadding();
    // The same two passes as the horizontal layout with the axes swapped: here a height of zero
    // makes an item adjustable. A text item with a manager estimates its height from the font, so
    // it normally counts as fixed.
    if (sz.cy == 0) {
      ++adjustables;
    } else {
      fixed += Clamp(sz.cy, child->GetMinHeight(), child->GetMaxHeight());
    }
    fixed += pad.top + pad.bottom;
    ++count;
  }
  fixed += (count - 1) * child_padding_;
  const int share = adjustables > 0 ? std::max(0, int(available.cy - fixed) / adjustables) : 0;

  const int scroll_y = Shown(v_bar_) ? v_bar_->GetScrollPos() : 0;
  const int scroll_x = Shown(h_bar_) ? h_bar_->GetScrollPos() : 0;
  int y = r.top - scroll_y;
  // The horizontal scroll position shifts all items alike, so it goes into the common left edge.
  const int left = r.left - scroll_x;
  SIZE remaining = available;
  int remaining_fixed = fixed;
  int adjusted = 0;
  int needed = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    const RECT pad = child->GetPadding();
    remaining.cy -= pad.top;
    SIZE sz = child->EstimateSize(remaining);
    if (sz.cy == 0) {
      ++adjusted;
      sz.cy = share;
      // Takes the division remainder, as in the horizontal layout.
      if (adjusted == adjustables) {
        sz.cy = std::max(0, int(remaining.cy - remaining_fixed + pad.top));
      }
      sz.cy = Clamp(sz.cy, child->GetMinHeight(), child->GetMaxHeight());
    } else {
      sz.cy = Clamp(sz.cy, child->GetMinHeight(), child->GetMaxHeight());
      remaining_fixed -= sz.cy + pad.top + pad.bottom;
    }
    sz.cx = child->GetFixedWidth();
    if (sz.cx == 0) sz.cx = std::max(0, int(available.cx - pad.left - pad.right));
    sz.cx = Clamp(sz.cx, child->GetMinWidth(), child->GetMaxWidth());
    const RECT placed{left + pad.left, y + pad.top, left + pad.left + sz.cx, y + pad.top + sz.cy};
    child->SetPos(placed);
    y += sz.cy + pad.top + pad.bottom + child_padding_;
    needed += sz.cy + pad.top + pad.bottom;
    remaining.cy -= sz.cy + pad.bottom + child_padding_;
  }
  needed += (count - 1) * child_padding_;
  // Gives back the strips taken off for the bars, so ProcessScrollBar receives the full inner
  // rectangle.
  if (v_shown) r.right += v_bar_->GetFixedWidth();
  if (h_shown) r.bottom += h_bar_->GetFixedHeight();
  ProcessScrollBar(r, 0, needed);
}

}  // namespace UiLib
