#include <algorithm>
#include <string>
#include <vector>

#include "ime/base/string_conv.h"
#include "ime/base/wide_string.h"

namespace pavoke::ime {

bool WideString::IsSafePath() const {
  if (length_ < 2) return true;
  const std::u16string_view text(c_str(), static_cast<size_t>(length_));
  if (text.find(u"..") == std::u16string_view::npos) return true;
  std::string path = ToUtf8();
  // Windows takes "/" as a separator too.
  std::replace(path.begin(), path.end(), '/', '\\');
  std::vector<std::string> pieces;
  SplitString(std::move(path), "\\", &pieces);
  // Windows drops trailing dots and blanks from a name, so "..." and ".. " are the parent
  // too; any run of dots and blanks holding ".." is refused.
  static constexpr char kDotsAndBlanks[] = ". \n\r\t";
  for (const std::string& piece : pieces) {
    if (piece.find("..") != std::string::npos &&
        FindFirstNotOf(piece.data(), piece.size(), kDotsAndBlanks, sizeof(kDotsAndBlanks) - 1) <
            0) {
      return false;
    }
  }
  return true;
}

}  // namespace pavoke::ime
