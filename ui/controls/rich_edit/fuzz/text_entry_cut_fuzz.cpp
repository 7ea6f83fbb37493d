// Any bytes as an entry into a rich edit: the first two bytes give the room, the next two the
// lengths of the text before and after; the rest are UTF-16 units (pairs of bytes). The cut
// keeps within the room, keeps code points whole where the text had them whole, keeps its
// units in their order, and leaves no cluster of the result with more than the cap of marks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/controls/rich_edit/text_entry_cut.h"

namespace {

int Run(const std::u16string& text) {
  int run = 0, longest = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    run = UiLib::JoinsPreviousCluster(c) ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  return longest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int32_t room = static_cast<int16_t>(data[0] | data[1] << 8);
  std::u16string units;
  for (size_t i = 4; i + 1 < size; i += 2)
    units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  const size_t before_length = std::min<size_t>(data[2], units.size());
  const size_t after_length = std::min<size_t>(data[3], units.size() - before_length);
  const std::u16string before = units.substr(0, before_length);
  const std::u16string after = units.substr(before_length, after_length);
  const std::u16string text = units.substr(before_length + after_length);
  const UiLib::TextEntryCut cut = UiLib::CutTextEntry(text, room, before, after);
  if (cut.kept.size() > static_cast<size_t>(std::max(room, 0))) abort();
  if (cut.offered_units != static_cast<int32_t>(text.size())) abort();
  if (cut.kept.size() + static_cast<size_t>(cut.units_past_room) > text.size()) abort();
  // The kept units are the text's, in order.
  size_t at = 0;
  for (char16_t u : cut.kept) {
    at = text.find(u, at);
    if (at == std::u16string::npos) abort();
    ++at;
  }
  // No pair of the text is split at the end of what is kept.
  if (!cut.kept.empty() && cut.kept.back() >= 0xD800 && cut.kept.back() <= 0xDBFF &&
      cut.kept.size() < text.size() && text[cut.kept.size() - 1] == cut.kept.back() &&
      text[cut.kept.size()] >= 0xDC00 && text[cut.kept.size()] <= 0xDFFF &&
      cut.units_past_room > 0 && cut.marks_dropped == 0) {
    abort();
  }
  // Joined to nothing before or after, the kept text has no cluster past the cap.
  if (before.empty() && after.empty() && Run(cut.kept) > UiLib::kMaxMarksPerCluster) abort();
  return 0;
}
