/*
 * Places and measures the children of a linear layout with one body of code for both directions:
 * LinearAxis decides which side of a size or rectangle is the main one. Both jobs take two passes,
 * because children without an extent of their own depend on what the others leave. Floating
 * children are handled apart and add nothing to the totals.
 */
#include <algorithm>
#include <vector>

#include "ui/UiLib/Core/layout/detail/linear_layout_math.h"
#include "ui/UiLib/Core/layout/linear_layout_ui.h"

namespace UiLib {

using detail::BarShown;
using detail::ClampExtent;
using detail::LinearAxis;

int CLinearLayoutUI::PlaceChildren(const RECT& r, int cross_scroll) {
  const LinearAxis axis{vertical_};
  // Only a horizontal layout lets a child give up the overflow.
  const bool match_parent = !vertical_;
  SIZE available{r.right - r.left, r.bottom - r.top};
  // The children are laid out over the full scrolled width, not just the visible part.
  if (BarShown(h_bar_)) available.cx += h_bar_->GetScrollRange();
  const int room = axis.Main(available);
  const int cross_room = axis.Cross(available);

  int fixed = 0;
  // The least the children can take: stretch children count with their minimum, the others with
  // their clamped extent. Only the "matchparent" step compares it with the room.
  int minimum = 0;
  int counted = 0;
  int stretch = 0;
  int match_index = -1;
  int match_extent = 0;
  for (int i = 0; i < items_.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (!child->IsVisible() || child->IsFloat()) continue;
    // With several such children the last visible one gives way.
    if (match_parent && child->IsMatchParent()) match_index = i;
    const RECT pad = child->GetPadding();
    int extent = axis.Main(child->GetFixedSize());
    if (extent == 0) {
      ++stretch;
      minimum += axis.MainMin(*child);
    } else {
      extent = ClampExtent(extent, axis.MainMin(*child), axis.MainMax(*child));
      minimum += extent;
      if (i == match_index) match_extent = extent;
    }
    fixed += extent + axis.Lead(pad) + axis.Trail(pad);
    minimum += axis.Lead(pad) + axis.Trail(pad);
    ++counted;
  }
  fixed += (counted - 1) * child_padding_;
  minimum += (counted - 1) * child_padding_;
  // Zero when the fixed part already fills the room, so that a stretch child never gets a negative
  // share.
  const int share = stretch > 0 ? std::max(0, (room - fixed) / stretch) : 0;

  CScrollBarBase* main_bar = vertical_ ? v_bar_ : h_bar_;
  int at = axis.Lead(r) - (BarShown(main_bar) ? main_bar->GetScrollPos() : 0);
  const int cross_at = axis.CrossLead(r) - cross_scroll;
  int remaining = room;
  int fixed_left = fixed;
  int needed = 0;
  int stretch_seen = 0;
  for (int i = 0; i < items_.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    const RECT pad = child->GetPadding();
    const int lead = axis.Lead(pad);
    const int trail = axis.Trail(pad);
    remaining -= lead;
    int extent = axis.Main(child->GetFixedSize());
    // For a room of 101, one fixed child of 40 and two stretch children without padding, the share
    // is 61 / 2 = 30; the first gets 30 and the last 101 - 40 - 30 = 31. The lead is added back
    // because it has been taken off both in remaining and in fixed_left.
    if (extent == 0) {
      // The last stretch child takes what the others left, so odd pixels are not lost.
      extent = ++stretch_seen == stretch ? std::max(0, remaining - fixed_left + lead) : share;
      extent = ClampExtent(extent, axis.MainMin(*child), axis.MainMax(*child));
    } else {
      // With a room of 100, a minimum of 130 and a child of 50, the child shrinks to 50 - 130 +
      // 100 = 20, unless its own minimum is larger. In a vertical layout match_index stays -1, so
      // this never applies.
      if (minimum > room && i == match_index) {
        extent = std::max(0, match_extent - minimum + room);
      }
      extent = ClampExtent(extent, axis.MainMin(*child), axis.MainMax(*child));
      fixed_left -= extent + lead + trail;
    }
    int cross = axis.CrossFixed(*child);
    // A child without a cross extent fills the cross room inside its padding.
    if (cross == 0) cross = cross_room - axis.CrossLead(pad) - axis.CrossTrail(pad);
    cross = ClampExtent(std::max(0, cross), axis.CrossMin(*child), axis.CrossMax(*child));
    const int start = at + lead;
    const int cross_start = cross_at + axis.CrossLead(pad);
    child->SetPos(axis.MakeRect(start, cross_start, start + extent, cross_start + cross));
    at += extent + lead + trail + child_padding_;
    // Kept apart from the position, so the answer does not depend on where the layout is scrolled;
    // the gaps are added at the end.
    needed += extent + lead + trail;
    remaining -= extent + trail + child_padding_;
  }
  return needed + (counted - 1) * child_padding_;
}

SIZE CLinearLayoutUI::EstimateChildren(SIZE available, bool reverse, bool float_first) {
  const LinearAxis axis{vertical_};
  int room = axis.Main(available) - axis.Lead(inset_) - axis.Trail(inset_);
  const int cross_room = axis.Cross(available) - axis.CrossLead(inset_) - axis.CrossTrail(inset_);
  // A scrolling or growing layout is not bounded by the room it was offered.
  const CScrollBarBase* main_bar = vertical_ ? v_bar_ : h_bar_;
  const bool bounded = main_bar == nullptr && !axis.MainWraps(*this);
  if (!bounded) room = 9999;

  std::vector<CControlUI*> order;
  order.reserve(items_.GetSize());
  for (int i = 0; i < items_.GetSize(); ++i) order.push_back(static_cast<CControlUI*>(items_[i]));
  // The order matters while the room is bounded, since each measured child leaves less for those
  // visited after it.
  if (reverse) std::reverse(order.begin(), order.end());

  // Deferred children have neither a fixed main extent nor wrap their content, so they wait for
  // the second pass.
  auto is_deferred = [&](const CControlUI* child) {
    return axis.MainFixed(*child) == 0 && !axis.MainWraps(*child);
  };
  int total = 0;
  int widest = 0;
  int measured = 0;
  int deferred = 0;
  auto measure = [&](CControlUI* child, bool fall_back) {
    const RECT pad = child->GetPadding();
    const int lead = axis.Lead(pad) + axis.Trail(pad);
    const int cross_pad = axis.CrossLead(pad) + axis.CrossTrail(pad);
    const SIZE m = child->Measure(axis.MakeSize(room - lead, cross_room - cross_pad));
    int extent = axis.Main(m);
    if (fall_back && extent == 0) extent = axis.Main(child->GetFixedSize());
    total += extent + lead;
    // In a bounded room of 100, a child that takes 30 with its padding leaves 70 to offer the next
    // one.
    if (bounded) room -= extent + lead;
    widest = std::max(widest, axis.Cross(m) + cross_pad);
  };
  for (CControlUI* child : order) {
    if (!child->IsVisible()) continue;
    if (float_first && child->IsFloat()) {
      // A floating child is not limited by the room, and its size is not added to the totals.
      child->Measure({9999, 9999});
      continue;
    }
    if (is_deferred(child)) {
      ++deferred;
      continue;
    }
    if (child->IsFloat()) {
      child->Measure({9999, 9999});
      continue;
    }
    measure(child, false);
    ++measured;
  }
  // Children that take what is left are measured in what the others left.
  int handled = 0;
  // Stops once the deferred children are done. Floating ones counted as deferred are skipped here,
  // in which case the loop runs to the end.
  for (auto it = order.begin(); it != order.end() && handled < deferred; ++it) {
    CControlUI* child = *it;
    if (!child->IsVisible() || !is_deferred(child) || child->IsFloat()) continue;
    measure(child, true);
    ++handled;
  }
  return axis.MakeSize(
      total + (measured - 1) * child_padding_ + axis.Lead(inset_) + axis.Trail(inset_),
      widest + axis.CrossLead(inset_) + axis.CrossTrail(inset_));
}

}  // namespace UiLib
