// Any bytes as UTF-16 marked-up text, scanned as the GDI text drawing scans it, with the
// arguments of every tag read as its tag reads them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/qvRender/gdi/html_text_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char16_t> text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  text.push_back(u'\0');
  int64_t sum = 0;
  bool raw = false;
  const bool blanks = size % 2 == 0;
  for (const char16_t* p = text.data(); *p != u'\0';) {
    const UiLib::HtmlToken t = UiLib::NextHtmlToken(p, raw, blanks);
    if (t.end <= p || t.end > text.data() + text.size() - 1) __builtin_trap();
    if (t.kind == UiLib::HtmlTokenKind::kOpenTag) {
      if (t.argsEnd < t.args || t.argsEnd > t.end) __builtin_trap();
      // Saturated numbers are summed in 64 bits.
      sum += static_cast<int64_t>(UiLib::HtmlTagNumber(t.args)) + UiLib::HtmlTagColor(t.args);
      sum += UiLib::HtmlTagText(t.args, t.argsEnd).GetLength();
      const UiLib::HtmlFontArgs f = UiLib::ParseHtmlFontArgs(t.args, t.argsEnd);
      sum += static_cast<int64_t>(f.face.GetLength()) + f.size;
      const UiLib::HtmlImageArgs i = UiLib::ParseHtmlImageArgs(t.args, t.argsEnd);
      if (i.count < 1 || i.index < 0 || i.index >= i.count) __builtin_trap();
      sum += i.name.GetLength();
      if (t.tag == u'r') raw = true;
    } else if (t.kind == UiLib::HtmlTokenKind::kCloseTag && t.tag == u'r') {
      raw = false;
    }
    p = t.end;
  }
  return sum == INT64_MIN ? 1 : 0;
}
