/*
 * Compares the start or end of a text with a given piece.
 */
#include "log/comm/strutil.h"

namespace kesk::comm {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  // The size test comes first, because the subtraction would wrap for a suffix longer than the
  // text and substr would throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace kesk::comm
