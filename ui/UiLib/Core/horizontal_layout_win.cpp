/*
 * Places children in a row from left to right and estimates the size such a row takes. SetPos goes
 * over the children twice: the first pass adds up widths, paddings and gaps, the second gives each
 * child its rectangle and adds up the width used for the scroll bar. EstimateSize also works in
 * two passes, measuring the children without a width of their own last. Invisible children are
 * skipped, and floating ones take no room in the row.
 */
#include <algorithm>
#include <string_view>
#include <vector>

#include "ui/UiLib/Core/detail/linear_layout_math.h"
#include "ui/UiLib/Core/dpi.h"
#include "ui/UiLib/Core/horizontal_layout_ui.h"

namespace UiLib {

using detail::BarShown;
using detail::ClampExtent;

void* CHorizontalLayoutUI::GetInterface(const char16_t* name) {
  if (std::u16string_view(name) == u"HorizontalLayout") return this;
  return CLinearLayoutUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  RECT r = InnerRect();
  if (items_.IsEmpty()) {
    ProcessScrollBar(r, 0, 0);
    return;
  }
  if (BarShown(v_bar_)) r.right -= v_bar_->GetFixedWidth();
  if (BarShown(h_bar_)) r.bottom -= h_bar_->GetFixedHeight();

  SIZE available{r.right - r.left, r.bottom - r.top};
  // The children share the whole scrollable width, not just the visible part: a 300 wide view with
  // a scroll range of 200 gives 500.
  if (BarShown(h_bar_)) available.cx += h_bar_->GetScrollRange();

  int fixed = 0;
  int minimum = 0;
  int counted = 0;
  int stretch = 0;
  int match_index = -1;
  int match_width = 0;
  for (int i = 0; i < items_.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (!child->IsVisible() || child->IsFloat()) continue;
    // The last match child wins. It gives way only if it has a fixed width, as the cut in the
    // second pass sits in that branch.
    if (child->IsMatchParent()) match_index = i;
    const RECT pad = child->GetPadding();
    int cx = child->GetFixedSize().cx;
    if (cx == 0) {
      ++stretch;
      // `minimum` counts a stretching child at its minimum width and `fixed` at none: `fixed`
      // tells what is left to share, `minimum` whether the row overflows.
      minimum += child->GetMinWidth();
    } else {
      cx = ClampExtent(cx, child->GetMinWidth(), child->GetMaxWidth());
      minimum += cx;
      if (i == match_index) match_width = cx;
    }
    fixed += cx + pad.left + pad.right;
    minimum += pad.left + pad.right;
    ++counted;
  }
  fixed += (counted - 1) * child_padding_;
  minimum += (counted - 1) * child_padding_;
  // Without paddings or gaps, a width of 101 with one child of 30 and two stretching ones gives
  // (101 - 30) / 2 = 35.
  const int share = stretch > 0 ? std::max(0, (int(available.cx) - fixed) / stretch) : 0;

  // Only the horizontal scroll position applies: the children keep the top edge.
  int x = r.left - (BarShown(h_bar_) ? h_bar_->GetScrollPos() : 0);
  const int height = r.bottom - r.top;
  int remaining = available.cx;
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
    remaining -= pad.left;
    const int cx = child->GetFixedSize().cx;
    int w;
    if (cx == 0) {
      w = ++stretch_seen == stretch ? std::max(0, remaining - fixed_left + int(pad.left)) : share;
      w = ClampExtent(w, child->GetMinWidth(), child->GetMaxWidth());
    } else {
      w = cx;
      // The match child gives up what the others need beyond the room.
      if (minimum > available.cx && i == match_index) {
        // Match width 300, 100 needed by the others, room 350: 300 - 400 + 350 = 250. The clamp
        // below can raise it again to the child's minimum.
        w = std::max(0, match_width - minimum + int(available.cx));
      }
      w = ClampExtent(w, child->GetMinWidth(), child->GetMaxWidth());
      fixed_left -= w + pad.left + pad.right;
    }
    int h = child->GetFixedHeight();
    // A fixed height of 0 means the full row height less the child's own padding.
    if (h == 0) h = height - pad.top - pad.bottom;
    h = ClampExtent(std::max(0, h), child->GetMinHeight(), child->GetMaxHeight());
    child->SetPos({x + pad.left, r.top + pad.top, x + pad.left + w, r.top + pad.top + h});
    x += w + pad.left + pad.right + child_padding_;
    needed += w + pad.left + pad.right;
    remaining -= w + pad.right + child_padding_;
  }
  needed += (counted - 1) * child_padding_;
  ProcessScrollBar(r, needed, 0);
}

SIZE CHorizontalLayoutUI::EstimateSize(SIZE available) {
  int room = available.cx - inset_.left - inset_.right;
  const int inner_height = available.cy - inset_.top - inset_.bottom;
  // A scrolling or growing layout is not bounded by the width it was offered.
  const bool bounded = h_bar_ == nullptr && GetWidthMode() != kSizeWrapContent;
  // Stays 9999 for each child, since `add` takes widths off the room only when bounded.
  if (!bounded) room = 9999;

  std::vector<CControlUI*> order;
  order.reserve(items_.GetSize());
  for (int i = 0; i < items_.GetSize(); ++i) order.push_back(static_cast<CControlUI*>(items_[i]));
  // Turns only the measuring order, so that in a bounded row later children claim the room first.
  // SetPos still places them in list order.
  if (resolve_rtl_) std::reverse(order.begin(), order.end());

  // A child with neither a fixed width nor wrapped content waits until the others have taken their
  // room.
  auto is_deferred = [](const CControlUI* child) {
    return child->GetFixedWidth() == 0 && child->GetWidthMode() != kSizeWrapContent;
  };
  int total = 0;
  int tallest = 0;
  int measured = 0;
  int deferred = 0;
  auto add = [&](const RECT& pad, int cx, int cy) {
    const int w = cx + pad.left + pad.right;
    total += w;
    if (bounded) room -= w;
    tallest = std::max(tallest, int(cy + pad.top + pad.bottom));
  };
  for (CControlUI* child : order) {
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      child->Measure({9999, 9999});
      continue;
    }
    if (is_deferred(child)) {
      ++deferred;
      continue;
    }
    const RECT pad = child->GetPadding();
    const SIZE m =
        child->Measure({room - pad.left - pad.right, inner_height - pad.top - pad.bottom});
    add(pad, m.cx, m.cy);
    ++measured;
  }
  int handled = 0;
  // In a bounded row each deferred child is offered what the ones before it left. `handled` ends
  // the walk after the last of them.
  for (auto it = order.begin(); it != order.end() && handled < deferred; ++it) {
    CControlUI* child = *it;
    if (!child->IsVisible() || !is_deferred(child) || child->IsFloat()) continue;
    const RECT pad = child->GetPadding();
    const SIZE m =
        child->Measure({room - pad.left - pad.right, inner_height - pad.top - pad.bottom});
    add(pad, m.cx != 0 ? m.cx : child->GetFixedSize().cx, m.cy);
    ++handled;
  }
  return {total + (measured - 1) * child_padding_ + inset_.left + inset_.right,
          tallest + inset_.top + inset_.bottom};
}

void CHorizontalLayoutUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  const std::u16string_view key(name);
  if (key == u"sepwidth") {
    SetSepWidth(ParseScaledValueX(value, nullptr, kUnitDp));
  } else if (key == u"resolvewrapcontentrtl") {
    SetResolveWrapContentRtl(std::u16string_view(value) == u"true");
  } else {
    CLinearLayoutUI::SetAttribute(name, value);
  }
}

}  // namespace UiLib
