/*
 * Reads the old count leniently and adds one, staying at INT32_MAX once it is reached, so that
 * damaged content still gives a usable number.
 */
#include "app/crash/crash_counter.h"

#include <cctype>
#include <climits>
#include <cstdint>

namespace pavoke::app {
namespace {

// atol's reading, saturated instead of undefined when out of range.
int64_t LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping after each digit keeps the next multiplication within 64 bits however long the
    // number is: "9999999999" gives 2147483647.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return negative ? -value : value;
}

}  // namespace

int32_t NextCrashCount(const std::string* previous) {
  if (previous == nullptr) return 1;
  const int64_t value = LeadingNumber(*previous);
  return value >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(value + 1);
}

}  // namespace pavoke::app
