// Small arithmetic the linear layouts share.
#pragma once

#include "ui/UiLib/Core/scroll_bar.h"

namespace UiLib::detail {

// Raised to `lowest` first, then lowered to `highest`: `highest` wins when they cross.
inline int ClampExtent(int value, int lowest, int highest) {
  if (value < lowest) value = lowest;
  if (value > highest) value = highest;
  return value;
}

inline bool BarShown(const CScrollBarBase* bar) { return bar != nullptr && bar->IsVisible(); }

}  // namespace UiLib::detail
