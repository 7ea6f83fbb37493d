// Cutting a text to a width in its middle, so that texts with one long common beginning (the
// report files of one crash) still differ where they end.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pavoke::reporter {

// The text itself when `width` of it is at most `max_width`; otherwise the longest beginning
// and end around "…" that fit, the end given two thirds. Just "…" when nothing more fits.
std::u16string MiddleEllipsis(std::u16string_view text, int max_width,
                              const std::function<int(std::u16string_view)>& width);

}  // namespace pavoke::reporter
