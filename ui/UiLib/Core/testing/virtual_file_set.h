// Several files in one byte string, for fuzz inputs and their replays: the bytes before the
// first line "=== name" are the file given to the constructor; each such line starts the
// file `name` (ASCII names, compared as written). A name may appear once; a later part under
// the same name replaces it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib::testing {

class VirtualFileSet {
 public:
  VirtualFileSet(std::string_view bytes, std::u16string first_name) {
    constexpr std::string_view kMark = "\n=== ";
    std::u16string name = std::move(first_name);
    for (;;) {
      const size_t mark = bytes.find(kMark);
      files_[name] = std::string(bytes.substr(0, mark));
      if (mark == std::string_view::npos) break;
      bytes.remove_prefix(mark + kMark.size());
      const size_t end = bytes.find('\n');
      const std::string_view line = bytes.substr(0, end);
      name.assign(line.begin(), line.end());
      bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
  }

  // False for a name the set does not hold.
  bool Read(const CUiString& name, std::string* bytes) {
    ++reads_;
    auto it = files_.find(name.GetData());
    if (it == files_.end()) return false;
    *bytes = it->second;
    return true;
  }
  int reads() const { return reads_; }

 private:
  std::map<std::u16string, std::string> files_;
  int reads_ = 0;
};

}  // namespace UiLib::testing
