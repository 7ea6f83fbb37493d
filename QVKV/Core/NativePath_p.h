// Store paths are built with backslashes; the native build opens them as POSIX paths.
#pragma once

#include <string>

#include "platform/utf.h"

namespace pavoke::qvkv {

inline std::string nativePath(const std::u16string& path) {
  std::string out = platform::Utf16ToUtf8(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace pavoke::qvkv
