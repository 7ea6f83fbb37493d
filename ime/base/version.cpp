/*
 * Orders dotted versions by comparing their pieces as numbers from left to right; the first
 * difference decides.
 */
#include "ime/base/version.h"

#include <cstdint>
#include <vector>

#include "absl/strings/numbers.h"
#include "absl/strings/str_split.h"
#include "absl/strings/string_view.h"
#include "ime/base/logging.h"

namespace sorq {
namespace {

int32_t PieceValue(absl::string_view piece) {
  int32_t value = 0;
  // Allows surrounding white space and a sign; anything else, or out of range, is 0.
  if (!absl::SimpleAtoi(piece, &value)) return 0;
  return value;
}

}  // namespace

bool Version::CompareVersion(const std::string& lhs, const std::string& rhs) {
  // Comes before the Unknown check, so two equal texts never log a warning.
  if (lhs == rhs) return false;
  if (lhs.find("Unknown") != std::string::npos || rhs.find("Unknown") != std::string::npos) {
    LOG(WARNING) << "Unknown is given as version";
    return false;
  }
  // The pieces are views into lhs and rhs, not copies.
  const std::vector<absl::string_view> left = absl::StrSplit(lhs, '.', absl::SkipEmpty());
  const std::vector<absl::string_view> right = absl::StrSplit(rhs, '.', absl::SkipEmpty());
  for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
    const int32_t l = PieceValue(left[i]);
    const int32_t r = PieceValue(right[i]);
    // For 1.9 and 1.10 this compares 9 with 10, so 1.9 is older.
    if (l != r) return l < r;
  }
  return left.size() < right.size();
}

}  // namespace sorq
