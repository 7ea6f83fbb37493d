// The IME code base's own version and the comparison of dotted version texts.
#pragma once

#include <string>

namespace sorq {

// The version this client speaks as; the server's product version is compared with it.
inline constexpr char kImeVersion[] = "0.8.1.0";

class Version {
 public:
  // True when `lhs` is older than `rhs`. Texts are split at "." (empty pieces dropped) and
  // compared piece by piece as decimal numbers (a piece that is no number counts as 0); when
  // all pieces agree, the text with more pieces is the newer. A text containing "Unknown" is
  // never older (a warning is logged).
  static bool CompareVersion(const std::string& lhs, const std::string& rhs);
};

}  // namespace sorq
