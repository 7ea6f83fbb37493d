// Small arithmetic the linear layouts share, and the one view of a control's geometry along
// a layout's main axis (the one the children are stacked along) and its cross axis.
#pragma once

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/control/scroll_bar.h"

namespace UiLib::detail {

// Raised to `lowest` first, then lowered to `highest`: `highest` wins when they cross.
inline int ClampExtent(int value, int lowest, int highest) {
  if (value < lowest) value = lowest;
  if (value > highest) value = highest;
  return value;
}

inline bool BarShown(const CScrollBarBase* bar) { return bar != nullptr && bar->IsVisible(); }

// The main axis is y for a vertical layout and x for a horizontal one.
struct LinearAxis {
  bool vertical;

  int Main(const SIZE& s) const { return vertical ? s.cy : s.cx; }
  int Cross(const SIZE& s) const { return vertical ? s.cx : s.cy; }
  // The edges where the main and the cross axis start and end.
  int Lead(const RECT& r) const { return vertical ? r.top : r.left; }
  int Trail(const RECT& r) const { return vertical ? r.bottom : r.right; }
  int CrossLead(const RECT& r) const { return vertical ? r.left : r.top; }
  int CrossTrail(const RECT& r) const { return vertical ? r.right : r.bottom; }

  int MainFixed(const CControlUI& c) const {
    return vertical ? c.GetFixedHeight() : c.GetFixedWidth();
  }
  int CrossFixed(const CControlUI& c) const {
    return vertical ? c.GetFixedWidth() : c.GetFixedHeight();
  }
  int MainMin(const CControlUI& c) const { return vertical ? c.GetMinHeight() : c.GetMinWidth(); }
  int MainMax(const CControlUI& c) const { return vertical ? c.GetMaxHeight() : c.GetMaxWidth(); }
  int CrossMin(const CControlUI& c) const { return vertical ? c.GetMinWidth() : c.GetMinHeight(); }
  int CrossMax(const CControlUI& c) const { return vertical ? c.GetMaxWidth() : c.GetMaxHeight(); }
  bool MainWraps(const CControlUI& c) const {
    return (vertical ? c.GetHeightMode() : c.GetWidthMode()) == kSizeWrapContent;
  }

  SIZE MakeSize(int main, int cross) const {
    return vertical ? SIZE{cross, main} : SIZE{main, cross};
  }
  RECT MakeRect(int lead, int cross_lead, int trail, int cross_trail) const {
    return vertical ? RECT{cross_lead, lead, cross_trail, trail}
                    : RECT{lead, cross_lead, trail, cross_trail};
  }
};

}  // namespace UiLib::detail
