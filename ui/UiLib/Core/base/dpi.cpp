/*
 * Scales layout numbers between 96-DPI units and device pixels, and reads such numbers from
 * attribute text. InitWithScreenDpi has to run first, since until then the scaling methods warn
 * and hand values back unchanged. The text readers parse with ParseDecimal, pick the unit from the
 * suffix or the caller's default, and send only "dp" values through the shared CDPI instance.
 */
#include "ui/UiLib/Core/base/dpi.h"

#include <cstdint>
#include <string>

#include "ui/UiLib/Core/base/detail/wide_char.h"

namespace UiLib {

CDPI* CDPI::GetInstance() {
  static CDPI* instance = new CDPI();
  return instance;
}

int32_t CDPI::SnapDpi(int32_t dpi) {
  // The order matters, as the first step that fits wins: 168 DPI is a scale of 1.75 and snaps to
  // 1.5, giving 144.
  static constexpr float kSteps[] = {3.0f, 2.5f, 2.0f, 1.5f, 1.25f, 1.0f};
  const float scale = static_cast<float>(dpi) / 96.0f;
  float chosen = 1.0f;
  for (float step : kSteps) {
    if (step <= scale) {
      chosen = step;
      break;
    }
  }
  return static_cast<int32_t>(chosen * 96.0f);
}

int32_t CDPI::MulDiv(int32_t value, int32_t numerator, int32_t denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(value) * numerator;
  int64_t d = denominator;
  int64_t p = product;
  // Moves the sign to the numerator so that the rounding below divides by a positive number.
  if (d < 0) {
    d = -d;
    p = -p;
  }
  // Adding half the divisor rounds halves away from zero: 3 * 144 / 96 is 4.5 and gives (432 + 48)
  // / 96 = 5, and -3 gives -5.
  const int64_t result = p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d);
  // The platform's bound: INT32_MIN itself counts as out of range too.
  if (result > INT32_MAX || result < -INT32_MAX) return -1;
  return static_cast<int32_t>(result);
}

void CDPI::InitWithScreenDpi(int32_t dpi_x, int32_t dpi_y) {
  dpi_x_ = SnapDpi(dpi_x);
  dpi_y_ = SnapDpi(dpi_y);
  // The single scale factor follows the horizontal DPI only.
  scale_ = static_cast<float>(dpi_x_) / 96.0f;
  initialized_ = true;
}

bool CDPI::CheckInitialized() {
  if (!initialized_) WarnUsedBeforeInit();
  return initialized_;
}

int32_t CDPI::ScaleX(int32_t value) {
  return CheckInitialized() ? MulDiv(value, dpi_x_, 96) : value;
}

int32_t CDPI::ScaleY(int32_t value) {
  return CheckInitialized() ? MulDiv(value, dpi_y_, 96) : value;
}

// Rounding means this does not always undo ScaleX: at 144 DPI, 10 becomes 7, and 7 scales back to
// 11.
int32_t CDPI::UnscaleX(int32_t value) {
  return CheckInitialized() ? MulDiv(value, 96, dpi_x_) : value;
}

int32_t CDPI::UnscaleY(int32_t value) {
  return CheckInitialized() ? MulDiv(value, 96, dpi_y_) : value;
}

namespace {

// With `end`, "10dp,4" at 144 DPI returns 15 and leaves *end at the comma. The member pointer
// selects the axis.
int32_t ParseScaledValue(const char16_t* text, const char16_t** end, int default_unit,
                         int32_t (CDPI::*scale)(int32_t)) {
  if (text == nullptr) text = u"";
  const char16_t* suffix;
  int32_t value;
  if (end != nullptr) {
    value = detail::ParseDecimal(text, end);
    suffix = *end;
  } else {
    value = detail::ParseDecimal(text);
    const size_t length = std::char_traits<char16_t>::length(text);
    // A text shorter than two units has no room for a suffix, so this points at the terminator and
    // the default unit applies.
    suffix = length < 2 ? text + length : text + length - 2;
  }
  int unit = default_unit;
  bool has_suffix = false;
  // The second unit is read only after the first matched, so the terminator stops the test.
  if (suffix[0] == u'p' && suffix[1] == u'x') {
    unit = kUnitPx;
    has_suffix = true;
  } else if (suffix[0] == u'd' && suffix[1] == u'p') {
    unit = kUnitDp;
    has_suffix = true;
  }
  if (has_suffix && end != nullptr) *end = suffix + 2;
  return unit == kUnitDp ? (CDPI::GetInstance()->*scale)(value) : value;
}

}  // namespace

int32_t ParseScaledValueX(const char16_t* text, const char16_t** end, int default_unit) {
  return ParseScaledValue(text, end, default_unit, &CDPI::ScaleX);
}

int32_t ParseScaledValueY(const char16_t* text, const char16_t** end, int default_unit) {
  return ParseScaledValue(text, end, default_unit, &CDPI::ScaleY);
}

}  // namespace UiLib
