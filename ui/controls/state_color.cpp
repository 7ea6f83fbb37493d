#include "ui/controls/state_color.h"

#include <initializer_list>

namespace UiLib {

namespace {

// A tenth darker each step: the hover of the companion's grey fill (#F2F3F5 to #E5E6EB) is
// about that far, and two steps stay apart from each other on white and on dark cards.
constexpr uint32_t kStepNumerator = 9;
constexpr uint32_t kStepDenominator = 10;

}  // namespace

uint32_t DarkerByOneStep(uint32_t argb) {
  uint32_t out = argb & 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const uint32_t channel = (argb >> shift) & 0xFF;
    out |= (channel * kStepNumerator / kStepDenominator) << shift;
  }
  return out;
}

uint32_t HotStateColor(const StateColors& colors) {
  if (colors.hot != 0) return colors.hot;
  return DarkerByOneStep(colors.normal);
}

uint32_t PushedStateColor(const StateColors& colors) {
  if (colors.pushed != 0) return colors.pushed;
  return DarkerByOneStep(HotStateColor(colors));
}

}  // namespace UiLib
