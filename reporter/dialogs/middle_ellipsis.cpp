/*
 * Shortens a text to a measured width by a binary search over how many units to keep around an
 * ellipsis.
 */
#include "reporter/dialogs/middle_ellipsis.h"

namespace pavoke::reporter {

namespace {

constexpr char16_t kEllipsis[] = u"\u2026";

// Keeping 10 units takes 10 / 3 = 3 from the beginning and 7 from the end.
std::u16string Cut(std::u16string_view text, size_t kept) {
  const size_t head = kept / 3;
  return std::u16string(text.substr(0, head)) + kEllipsis +
         std::u16string(text.substr(text.size() - (kept - head)));
}

}  // namespace

std::u16string MiddleEllipsis(std::u16string_view text, int max_width,
                              const std::function<int(std::u16string_view)>& width) {
  if (width(text) <= max_width) return std::u16string(text);
  // The width grows with the units kept: the most that fit, found by halving.
  size_t low = 0;
  // The whole text has already failed to fit.
  size_t high = text.size() - 1;
  while (low < high) {
    // Rounded up: with low 3 and high 4 it tries 4, so low = middle always advances.
    const size_t middle = (low + high + 1) / 2;
    if (width(Cut(text, middle)) <= max_width) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return Cut(text, low);
}

}  // namespace pavoke::reporter
