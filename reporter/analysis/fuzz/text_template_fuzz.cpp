// Templates come from language files next to the reporter: any UTF-16 text may be there.
#include <cstdint>
#include <cstring>
#include <string>

#include "reporter/common/text_helpers.h"
#include "reporter/analysis/text_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  pavoke::reporter::TextTemplate t;
  t.SetValue(u"AppCallName", u"Pavoke");
  t.SetValue(u"a.b_1", u"");
  const std::u16string& filled = t.Fill(text);
  if (filled.size() > text.size() * 6 + 6) __builtin_trap();  // values are short
  pavoke::reporter::ExpandKeyTemplate(text.c_str(), {{u"OSINFO", u"os"}});
  return 0;
}
