// The crash counter file "update\crash_count.ini" of the data folder: the number of crash
// entries as decimal ASCII digits and nothing else.
#pragma once

#include <cstdint>
#include <string>

namespace pavoke::app {

inline constexpr char16_t kCrashCounterFile[] = u"update\\crash_count.ini";

// The count that follows a file holding `previous` (null: no file): the decimal number at its
// start (leading blanks and a sign accepted, 0 without digits) plus one, else 1.
int32_t NextCrashCount(const std::string* previous);

}  // namespace pavoke::app
