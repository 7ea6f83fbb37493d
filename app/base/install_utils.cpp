/*
 * Converts text to a number and a Unix time to local date text, both by way of narrow strings
 * because atol and strftime work on char.
 */
#include "app/base/install_utils.h"

#include <cstdlib>
#include <ctime>

#include "ime/base/byte_buffer.h"
#include "ime/base/string_conv.h"

namespace pavoke::app {

int32_t WideStringToLong(ime::WideString text) {
  if (text.empty()) return 0;
  // atol stops at the first non-digit, so "12ab" gives 12 and "ab" gives 0.
  return static_cast<int32_t>(std::atol(text.ToUtf8().c_str()));
}

ime::WideString FormatLocalTime(int64_t unix_seconds) {
  ime::WideString result;
  if (unix_seconds <= 0) return result;
  const time_t t = static_cast<time_t>(unix_seconds);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return result;
  char text[100] = {};
  if (std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local) == 0) return result;
  ime::ByteBuffer wide;
  const int32_t units = ime::Utf8ToWide(text, &wide);
  if (units > 0) result.Assign(static_cast<const char16_t*>(wide.data()), units);
  return result;
}

}  // namespace pavoke::app
