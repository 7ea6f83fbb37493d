// Float-to-integer conversions defined for every value: the geometry of a document or a caller
// may be NaN or far past any integer (a matrix whose terms overflow), where a plain cast is
// undefined.
#pragma once

#include <limits>

namespace qvr::detail {

// NaN gives 0; values past the type's range give its nearest end; the rest truncate.
template <typename Int>
Int Saturate(double v) {
  if (!(v == v)) return 0;
  if (v <= double(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (v >= double(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

}  // namespace qvr::detail
