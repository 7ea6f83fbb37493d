/*
 * Judges a path by its text alone, without asking the system, so a path that passes need not
 * exist.
 */
#include "reporter/common/local_drive.h"

namespace pavoke::reporter {

bool IsDriveLetterPath(std::u16string_view path) {
  if (path.size() < 3 || path[1] != u':' || path[2] != u'\\') return false;
  const char16_t letter = path[0];
  if (!((letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z'))) return false;
  return path.find_first_of(u"<>|\"*?") == std::u16string_view::npos;
}

}  // namespace pavoke::reporter
