/*
 * Joins path pieces as plain text, testing only the end so far, so a piece's leading backslash is
 * kept.
 */
#include "ime/base/file_util.h"

namespace sorq {

std::string FileUtil::JoinPath(std::initializer_list<std::string_view> components) {
  std::string path;
  for (std::string_view component : components) {
    if (component.empty()) continue;
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += component;
  }
  return path;
}

}  // namespace sorq
