// The fills of a button's hover and pressed states where its skin names a normal fill but not
// theirs: each state one fixed step darker than the one before it (normal, hover, pressed), so
// that a press never looks lighter than a hover or goes back to the normal colour.
#pragma once

#include <cstdint>

namespace UiLib {

// The colours a skin gives a button, ARGB; 0 where it gives none.
struct StateColors {
  uint32_t normal = 0;
  uint32_t hot = 0;
  uint32_t pushed = 0;
};

// `argb` one step darker, its alpha kept; 0 stays 0.
uint32_t DarkerByOneStep(uint32_t argb);
// The hover fill: the skin's, else the normal fill one step darker, else 0 (nothing drawn).
uint32_t HotStateColor(const StateColors& colors);
// The pressed fill: the skin's, else the hover fill (given or derived) one step darker, else 0.
uint32_t PushedStateColor(const StateColors& colors);

}  // namespace UiLib
