// Any bytes as text for the address search: bytes are ASCII units, bytes over 0x7F become
// ideographs. Short texts are also checked against the standard regular-expression engine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/controls/text_view/tests/url_regex_reference.h"
#include "ui/controls/text_view/text_features.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  std::string ascii;
  for (size_t i = 0; i < size; ++i) {
    text.push_back(data[i] < 0x80 ? data[i] : static_cast<char16_t>(0x4E00 + data[i]));
    ascii.push_back(data[i] < 0x80 ? static_cast<char>(data[i]) : ' ');
  }
  std::vector<UiLib::PieceVistorResult> ranges;
  const bool any = UiLib::MatchUrls(text.data(), static_cast<uint32_t>(text.size()), 0, ranges);
  if (any != !ranges.empty()) abort();
  uint64_t previous = 0;
  for (const UiLib::PieceVistorResult& r : ranges) {
    if (r.start < previous || r.end <= r.start || r.end > text.size()) abort();
    previous = r.end;
  }
  if (size <= 96) {
    std::vector<std::pair<size_t, size_t>> want;
    if (UiLib::LooksLikeUrl(text.data(), static_cast<int64_t>(text.size()))) {
      want = UiLib::testing::UrlReferenceMatches(ascii);
    }
    if (want.size() != ranges.size()) abort();
    for (size_t i = 0; i < want.size(); ++i) {
      if (want[i].first != ranges[i].start || want[i].second != ranges[i].end) abort();
    }
  }
  return 0;
}
