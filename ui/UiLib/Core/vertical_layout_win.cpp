/*
 * Stacks a container's visible children from top to bottom and estimates the size they need
 * together. Both jobs walk the children twice: first the ones whose height can be settled alone,
 * then the ones that share what is left. SetPos counts in its first walk and places in its second,
 * then passes the total height to the scroll bars, whose positions shift the children on the next
 * layout. EstimateSize only measures and places nothing. Floating children take no part in the
 * stacking.
 */
#include <algorithm>
#include <string_view>

#include "ui/UiLib/Core/detail/linear_layout_math.h"
#include "ui/UiLib/Core/dpi.h"
#include "ui/UiLib/Core/vertical_layout_ui.h"

namespace UiLib {

using detail::BarShown;
using detail::ClampExtent;

// Compares the text of the name, not its address, and needs a non-null string. Names it does not
// know go on to the base class.
void* CVerticalLayoutUI::GetInterface(const char16_t* name) {
  if (std::u16string_view(name) == u"VerticalLayout") return this;
  return CLinearLayoutUI::GetInterface(name);
}

void CVerticalLayoutUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  RECT r = InnerRect();
  // Only a bar that is shown and does not float takes room away from the children; a floating one
  // lies over them.
  if (BarShown(v_bar_) && !v_bar_->IsFloat()) r.right -= v_bar_->GetFixedWidth();
  if (BarShown(h_bar_) && !h_bar_->IsFloat()) r.bottom -= h_bar_->GetFixedHeight();
  if (items_.IsEmpty()) {
    ProcessScrollBar(r, 0, 0);
    return;
  }

  SIZE available{r.right - r.left, r.bottom - r.top};
  // Children are laid out in the whole scrollable width, not just the visible part: a view of 300
  // with a scroll range of 200 gives them 500.
  if (BarShown(h_bar_)) available.cx += h_bar_->GetScrollRange();

  int fixed = 0;
  int counted = 0;
  int stretch = 0;
  for (int i = 0; i < items_.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (!child->IsVisible() || child->IsFloat()) continue;
    const RECT pad = child->GetPadding();
    int cy = child->GetFixedSize().cy;
    if (cy == 0) {
      ++stretch;
    } else {
      // The same limits are applied again when the child is placed, so the room reserved here
      // matches the height it gets.
      cy = ClampExtent(cy, child->GetMinHeight(), child->GetMaxHeight());
    }
    fixed += cy + pad.top + pad.bottom;
    ++counted;
  }
  fixed += (counted - 1) * child_padding_;
  // With 100 pixels available, one fixed child of 40, two stretch children and no padding, each
  // share is (100 - 40) / 2 = 30. When the fixed heights already exceed the room, the share is 0,
  // not negative.
  const int share = stretch > 0 ? std::max(0, (int(available.cy) - fixed) / stretch) : 0;

  // Scrolling moves the children, not the container: with the top at 10 and a scroll position of
  // 30, the first child starts at -20.
  int y = r.top - (BarShown(v_bar_) ? v_bar_->GetScrollPos() : 0);
  const int x = r.left - (BarShown(h_bar_) ? h_bar_->GetScrollPos() : 0);
  int remaining = available.cy;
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
    remaining -= pad.top;
    const int cy = child->GetFixedSize().cy;
    int h;
    if (cy == 0) {
      // The last stretch child takes what the others left, so odd pixels are not lost.
      h = ++stretch_seen == stretch ? std::max(0, remaining - fixed_left + int(pad.top)) : share;
      // The limits come last, so a minimum height can push the children past the available room;
      // the excess shows up in the needed height given to the scroll bars.
      h = ClampExtent(h, child->GetMinHeight(), child->GetMaxHeight());
    } else {
      h = ClampExtent(cy, child->GetMinHeight(), child->GetMaxHeight());
      fixed_left -= h + pad.top + pad.bottom;
    }
    int w = child->GetFixedWidth();
    if (w == 0) w = available.cx - pad.left - pad.right;
    // Side padding wider than the room would give a negative width, so it is raised to 0 before
    // the limits: 20 available with 15 on each side gives -10, then 0.
    w = ClampExtent(std::max(0, w), child->GetMinWidth(), child->GetMaxWidth());
    child->SetPos({x + pad.left, y + pad.top, x + pad.left + w, y + pad.top + h});
    y += h + pad.top + pad.bottom + child_padding_;
    needed += h + pad.top + pad.bottom;
    remaining -= h + pad.bottom + child_padding_;
  }
  needed += (counted - 1) * child_padding_;
  // The bars' room stays taken: a bar that does not float is placed just beyond the rectangle
  // given here, and only the reduced height is what the children can be seen in.
  ProcessScrollBar(r, 0, needed);
}

SIZE CVerticalLayoutUI::EstimateSize(SIZE available) {
  const int inner_width = available.cx - inset_.left - inset_.right;
  int room = available.cy - inset_.top - inset_.bottom;
  const bool wrap_height = GetHeightMode() == kSizeWrapContent;
  // A scrolling or growing layout is not bounded by the height it was offered.
  const bool bounded = v_bar_ == nullptr && !wrap_height;
  if (!bounded) room = 9999;

  auto is_deferred = [](const CControlUI* child) {
    return child->GetFixedHeight() == 0 && child->GetHeightMode() != kSizeWrapContent;
  };
  int total = 0;
  int widest = 0;
  int measured = 0;
  int deferred = 0;
  auto add = [&](const RECT& pad, int cx, int cy) {
    const int h = cy + pad.top + pad.bottom;
    total += h;
    widest = std::max(widest, int(cx + pad.left + pad.right));
    // When bounded, each child shrinks the offer for the next: 300 offered without insets, less a
    // child of 80, leaves 220. Otherwise the offer stays at 9999.
    if (bounded) room -= h;
  };
  for (int i = 0; i < items_.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (!child->IsVisible()) continue;
    if (is_deferred(child)) {
      ++deferred;
      continue;
    }
    if (child->IsFloat()) {
      child->Measure({9999, 9999});
      continue;
    }
    const RECT pad = child->GetPadding();
    const SIZE m =
        child->Measure({inner_width - pad.left - pad.right, room - pad.top - pad.bottom});
    add(pad, m.cx, m.cy);
    ++measured;
  }
  // Children that take what is left are measured in what the others left.
  for (int i = 0, handled = 0; i < items_.GetSize() && handled < deferred; ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (!child->IsVisible() || !is_deferred(child) || child->IsFloat()) continue;
    const RECT pad = child->GetPadding();
    const SIZE m =
        child->Measure({inner_width - pad.left - pad.right, room - pad.top - pad.bottom});
    add(pad, m.cx, m.cy != 0 ? m.cy : child->GetFixedSize().cy);
    ++handled;
  }

  SIZE result{widest + inset_.left + inset_.right,
              total + (measured - 1) * child_padding_ + inset_.top + inset_.bottom};
  // A wrapping layout with a scroll bar grows with its content only up to the height offered and
  // scrolls the rest: content of 700 in an offer of 500 reports 500.
  if (v_bar_ != nullptr && wrap_height) {
    result.cy = std::max<LONG>(0, std::min(result.cy, available.cy));
  }
  return result;
}

void CVerticalLayoutUI::SetAttribute(const char16_t* name, const char16_t* value) {
  // Null has to be turned away before the comparison, because building a string view reads the
  // name up to its terminator.
  if (name == nullptr || value == nullptr) return;
  if (std::u16string_view(name) == u"sepheight") {
    SetSepHeight(ParseScaledValueX(value, nullptr, kUnitDp));
  } else {
    CLinearLayoutUI::SetAttribute(name, value);
  }
}

}  // namespace UiLib
