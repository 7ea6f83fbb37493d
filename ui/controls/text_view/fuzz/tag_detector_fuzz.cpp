// Any bytes as UTF-16 text for the tag search; every tag must start with its '#', hold at
// least one more unit and no terminator, and the tags must come in order without overlap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/controls/text_view/text_features.h"

namespace {

bool Ends(char16_t c) {
  return c == u'\n' || c == u'\r' || c == u' ' || c == u',' || c == u'.' || c == u'@' ||
         c == u'\u2005' || c == u'\u3002' || c == u'\uFF0C';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  std::vector<UiLib::PieceVistorResult> ranges;
  const bool any = UiLib::MatchTags(text.data(), static_cast<uint32_t>(text.size()), 0, ranges);
  if (any != !ranges.empty()) abort();
  uint64_t previous = 0;
  for (const UiLib::PieceVistorResult& r : ranges) {
    if (r.start < previous || r.end > text.size() || r.end - r.start < 2) abort();
    if (text[r.start] != u'#') abort();
    for (uint64_t i = r.start + 1; i < r.end; ++i) {
      if (text[i] == u'#' || Ends(text[i])) abort();
    }
    // A tag runs as far as it can.
    if (r.end < text.size() && text[r.end] != u'#' && !Ends(text[r.end])) abort();
    previous = r.end;
  }
  return 0;
}
