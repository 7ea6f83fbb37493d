// The tab list's two box layouts: items with a width of their own keep it, the others share
// what is left, and the last adjustable item takes the rounding remainder.
#include <algorithm>

#include "ui/UiLib/Core/control/scroll_bar.h"
#include "ui/controls/tab_list/tab_list.h"

namespace UiLib {

namespace {

// A missing bar and a hidden one count the same, so callers may use the bar's members once this
// returns true.
bool Shown(const CScrollBarBase* bar) { return bar != nullptr && bar->IsVisible(); }

// The upper limit is applied last, so it wins when the limits cross: Clamp(5, 20, 10) gives 10.
int Clamp(int value, int lowest, int highest) { return std::min(std::max(value, lowest), highest); }

// One item's sizes and padding seen along the row (main) and across it (cross).
struct AxisView {
  // Set once per layout pass; it decides which of x and y counts as main, so PlaceItems needs no
  // second version for columns.
  bool vertical;
  int Main(SIZE s) const { return vertical ? s.cy : s.cx; }
  int LeadPad(const RECT& p) const { return vertical ? p.top : p.left; }
  int TrailPad(const RECT& p) const { return vertical ? p.bottom : p.right; }
  int CrossLeadPad(const RECT& p) const { return vertical ? p.left : p.top; }
  int CrossTrailPad(const RECT& p) const { return vertical ? p.right : p.bottom; }
  int ClampMain(const CControlUI* c, int v) const {
    return vertical ? Clamp(v, c->GetMinHeight(), c->GetMaxHeight())
                    : Clamp(v, c->GetMinWidth(), c->GetMaxWidth());
  }
  int ClampCross(const CControlUI* c, int v) const {
    return vertical ? Clamp(v, c->GetMinWidth(), c->GetMaxWidth())
                    : Clamp(v, c->GetMinHeight(), c->GetMaxHeight());
  }
  int FixedCross(const CControlUI* c) const {
    return vertical ? c->GetFixedWidth() : c->GetFixedHeight();
  }
  // RECT is filled in the order left, top, right, bottom, so a vertical list has to put the cross
  // values first.
  RECT Place(int main_at, int cross_at, int main_size, int cross_size) const {
    return vertical ? RECT{cross_at, main_at, cross_at + cross_size, main_at + main_size}
                    : RECT{main_at, cross_at, main_at + main_size, cross_at + cross_size};
  }
};

}  // namespace

// Shown bars are cut from the inner rectangle before the items are measured, and the total length
// PlaceItems returns then goes to the scroll bar.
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
  // Items are laid out over the whole scrollable width, not just the visible part: a 300 wide view
  // with a scroll range of 100 offers them 400.
  if (Shown(h_bar_)) available.cx += h_bar_->GetScrollRange();

  const int scroll_x = Shown(h_bar_) ? h_bar_->GetScrollPos() : 0;
  const int needed = PlaceItems(available, r.left - scroll_x, r.top);
  ProcessScrollBar(r, needed, 0);
}

void CTabListUI::LayoutVertical(RECT rect) {
  CControlUI::SetPos(rect);
  RECT r = InnerRect();
  // A floating bar takes no room from the items, yet its range and position still count below,
  // where only Shown is asked.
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

  const int scroll_y = Shown(v_bar_) ? v_bar_->GetScrollPos() : 0;
  const int scroll_x = Shown(h_bar_) ? h_bar_->GetScrollPos() : 0;
  const int needed = PlaceItems(available, r.top - scroll_y, r.left - scroll_x);
  // The strips taken for the bars are given back, so ProcessScrollBar gets the full inner
  // rectangle here.
  if (v_shown) r.right += v_bar_->GetFixedWidth();
  if (h_shown) r.bottom += h_bar_->GetFixedHeight();
  ProcessScrollBar(r, 0, needed);
}

// Works in two passes: the first adds up fixed sizes and padding and counts the adjustable items,
// the second sets positions. Both must skip hidden and floating items alike, or the shares would
// not match the items placed. Returns the length used along the main axis, which the callers pass
// on as the scroll extent.
int CTabListUI::PlaceItems(SIZE available, int main_start, int cross_start) {
  const AxisView axis{vertical_};
  int adjustables = 0;
  int fixed = 0;
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    if (!child->IsVisible() || child->IsFloat()) continue;
    const int main = axis.Main(child->EstimateSize(available));
    const RECT pad = child->GetPadding();
    // An estimate of 0 along the row marks an item as adjustable; its padding still counts as
    // fixed space.
    if (main == 0) {
      ++adjustables;
    } else {
      fixed += axis.ClampMain(child, main);
    }
    fixed += axis.LeadPad(pad) + axis.TrailPad(pad);
    ++count;
  }
  fixed += (count - 1) * child_padding_;
  const int available_main = axis.Main(available);
  const int available_cross = vertical_ ? available.cx : available.cy;
  // Without padding or gaps, 300 with one item of 50 and three adjustable ones gives 250 / 3 = 83
  // each, and the last gets 84. When the fixed items overflow, the share is 0, not negative.
  const int share = adjustables > 0 ? std::max(0, int(available_main - fixed) / adjustables) : 0;

  int at = main_start;
  SIZE remaining = available;
  // A reference into remaining, so each subtraction also shrinks the size the next EstimateSize
  // sees; the cross size stays whole.
  int& remaining_main = vertical_ ? remaining.cy : remaining.cx;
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
    const int lead = axis.LeadPad(pad);
    const int trail = axis.TrailPad(pad);
    remaining_main -= lead;
    int main = axis.Main(child->EstimateSize(remaining));
    if (main == 0) {
      ++adjusted;
      main = share;
      // This item's lead has left remaining_main but is still part of remaining_fixed, so it is
      // added back to count once.
      if (adjusted == adjustables) main = std::max(0, int(remaining_main - remaining_fixed + lead));
      main = axis.ClampMain(child, main);
    } else {
      main = axis.ClampMain(child, main);
      remaining_fixed -= main + lead + trail;
    }
    int cross = axis.FixedCross(child);
    // No fixed cross size means the item fills the list across, less its own padding.
    if (cross == 0) {
      cross = std::max(0, int(available_cross - axis.CrossLeadPad(pad) - axis.CrossTrailPad(pad)));
    }
    cross = axis.ClampCross(child, cross);
    child->SetPos(axis.Place(at + lead, cross_start + axis.CrossLeadPad(pad), main, cross));
    at += main + lead + trail + child_padding_;
    needed += main + lead + trail;
    remaining_main -= main + trail + child_padding_;
  }
  return needed + (count - 1) * child_padding_;
}

}  // namespace UiLib
