// The address expression run by the standard library's ECMAScript engine, as a reference
// for the linear search on short ASCII texts (its recursion grows with the text).
#pragma once

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace UiLib::testing {

inline const std::regex& UrlReferenceRegex() {
  static const std::regex regex(
      R"(((((http|https|ftp)\://)|(mailto\:)|(www\.))?([a-zA-Z0-9\.\-]+(\:[a-zA-Z0-9\.&amp;%\$\-]+)*@)*((25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[1-9])\.(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[1-9]|0)\.(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[1-9]|0)\.(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[0-9])|localhost|([a-zA-Z0-9\-]+\.)*[a-zA-Z0-9\-]+\.(com|edu|cn|us|gov|int|mil|net|org|biz|arpa|info|top|name|pro|aero|coop|museum|[a-zA-Z]{2,9}))(\:[0-9]+)*(/+[\*a-zA-Z0-9:\.\,\!\?\(\)\'\\\+&amp;@%\$#\=~_\-]+)*/?)|(mp\://[0-9a-zA-Z]+))",
      std::regex::ECMAScript);
  return regex;
}

// Every match, left to right without overlap, as (start, end).
inline std::vector<std::pair<size_t, size_t>> UrlReferenceMatches(const std::string& text) {
  std::vector<std::pair<size_t, size_t>> found;
  for (std::sregex_iterator it(text.begin(), text.end(), UrlReferenceRegex()), end; it != end;
       ++it) {
    const size_t start = static_cast<size_t>(it->position(0));
    found.emplace_back(start, start + static_cast<size_t>(it->length(0)));
  }
  return found;
}

}  // namespace UiLib::testing
