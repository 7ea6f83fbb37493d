#include "reporter/core/restart_check.h"

#include <optional>
#include <string>
#include <vector>

namespace pavoke::reporter {
namespace {

char16_t Fold(char16_t c) {
  if (c == u'/') return u'\\';
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
  return c;
}

// The path's parts after its root, folded; nothing when it is not absolute or has a part
// that walks elsewhere.
std::optional<std::vector<std::u16string>> Parts(std::u16string_view path) {
  std::u16string p;
  for (char16_t c : path) p.push_back(Fold(c));
  std::u16string root;
  size_t at;
  if (p.size() >= 3 && p[0] >= u'A' && p[0] <= u'Z' && p[1] == u':' && p[2] == u'\\') {
    root = p.substr(0, 2);
    at = 3;
  } else if (p.size() >= 3 && p[0] == u'\\' && p[1] == u'\\' && p[2] != u'\\' && p[2] != u'?' &&
             p[2] != u'.') {
    root = u"\\\\";
    at = 2;
  } else {
    return std::nullopt;
  }
  std::vector<std::u16string> parts{root};
  while (at <= p.size()) {
    size_t end = p.find(u'\\', at);
    if (end == std::u16string::npos) end = p.size();
    std::u16string part = p.substr(at, end - at);
    at = end + 1;
    if (part.empty()) {
      if (end == p.size()) break;  // a trailing separator
      return std::nullopt;
    }
    if (part == u"." || part == u"..") return std::nullopt;
    parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace

bool RestartTargetAllowed(std::u16string_view program, std::u16string_view image) {
  const auto target = Parts(program);
  const auto real = Parts(image);
  if (!target || !real || real->size() < 2 || target->size() < 2) return false;
  if (*target == *real) return true;
  // Inside the image's folder: the image's parts but its file name are a prefix.
  const size_t folder = real->size() - 1;
  if (target->size() <= folder) return false;
  for (size_t i = 0; i < folder; ++i) {
    if ((*target)[i] != (*real)[i]) return false;
  }
  return true;
}

}  // namespace pavoke::reporter
