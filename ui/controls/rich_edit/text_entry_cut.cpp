#include "ui/controls/rich_edit/text_entry_cut.h"

#include <algorithm>

#include <unicode/uchar.h>

namespace UiLib {
namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code point at `i` and its length in units; a lone surrogate stands for itself.
char32_t CodePointAt(std::u16string_view s, size_t i, size_t* length) {
  if (IsHigh(s[i]) && i + 1 < s.size() && IsLow(s[i + 1])) {
    *length = 2;
    return 0x10000 + ((char32_t(s[i]) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
  }
  *length = 1;
  return s[i];
}

// The code point that ends at `end` (exclusive) and its length.
char32_t CodePointBefore(std::u16string_view s, size_t end, size_t* length) {
  if (end >= 2 && IsLow(s[end - 1]) && IsHigh(s[end - 2])) return CodePointAt(s, end - 2, length);
  *length = 1;
  return s[end - 1];
}

bool Joins(char32_t previous, char32_t code_point) {
  // An emoji after a zero-width joiner continues the emoji sequence.
  return JoinsPreviousCluster(code_point) ||
         (previous == 0x200D && u_hasBinaryProperty(code_point, UCHAR_EXTENDED_PICTOGRAPHIC));
}

}  // namespace

bool JoinsPreviousCluster(char32_t code_point) {
  switch (u_getIntPropertyValue(static_cast<UChar32>(code_point), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_EXTEND:
    case U_GCB_SPACING_MARK:
    case U_GCB_ZWJ:
    case U_GCB_V:
    case U_GCB_T:
      return true;
    default:
      return false;
  }
}

TextEntryCut CutTextEntry(std::u16string_view text, int32_t room, std::u16string_view before,
                          std::u16string_view after) {
  TextEntryCut cut;
  cut.offered_units = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  const size_t space = static_cast<size_t>(std::max(room, 0));
  // The joined code points that end the text before, counted up to the cap.
  int run = 0;
  char32_t previous = 0;
  if (!before.empty()) {
    size_t length = 0;
    size_t end = before.size();
    char32_t code_point = CodePointBefore(before, end, &length);
    previous = code_point;
    while (run <= kMaxMarksPerCluster && end > length) {
      size_t previous_length = 0;
      const char32_t earlier = CodePointBefore(before, end - length, &previous_length);
      if (!Joins(earlier, code_point)) break;
      ++run;
      end -= length;
      code_point = earlier;
      length = previous_length;
    }
    // A text that starts with marks has them joined to nothing: they count all the same.
    if (end == length && JoinsPreviousCluster(code_point)) ++run;
  }
  // Joined code points of this entry at the end of what is kept.
  int kept_run = 0;
  const size_t scan = std::min<size_t>(text.size(), static_cast<size_t>(kMaxTextEntryScanUnits));
  size_t i = 0;
  while (i < scan) {
    size_t length = 0;
    const char32_t code_point = CodePointAt(text, i, &length);
    if (i + length > scan) break;
    const bool joins = Joins(previous, code_point);
    if (joins && run >= kMaxMarksPerCluster) {
      ++cut.marks_dropped;
      i += length;
      continue;
    }
    if (cut.kept.size() + length > space) break;
    cut.kept.append(text.substr(i, length));
    run = joins ? run + 1 : 0;
    kept_run = joins ? kept_run + 1 : 0;
    previous = code_point;
    i += length;
  }
  cut.units_past_room = static_cast<int32_t>(text.size() - i);
  // The marks that start the text after join the last cluster kept.
  int lead = 0;
  for (size_t at = 0; at < after.size() && lead <= kMaxMarksPerCluster;) {
    size_t length = 0;
    const char32_t code_point = CodePointAt(after, at, &length);
    if (!Joins(previous, code_point)) break;
    ++lead;
    previous = code_point;
    at += length;
  }
  while (kept_run > 0 && run + lead > kMaxMarksPerCluster) {
    size_t length = 0;
    CodePointBefore(cut.kept, cut.kept.size(), &length);
    cut.kept.resize(cut.kept.size() - length);
    --kept_run;
    --run;
    ++cut.marks_dropped;
  }
  return cut;
}

}  // namespace UiLib
