/*
 * Checks how MiddleEllipsis shortens a text to a width given by a measuring callback.
 */
#include "reporter/dialogs/middle_ellipsis.h"

#include <gtest/gtest.h>

namespace pavoke::reporter {
namespace {

// One pixel a unit: the width is the length.
int Units(std::u16string_view text) { return static_cast<int>(text.size()); }

// With 11 units, three characters in front, the ellipsis and seven behind fill the width: 3 + 1 +
// 7. Below one unit the ellipsis still stands, while an empty text stays empty.
TEST(MiddleEllipsis, NamesWithACommonBeginningStayApart) {
  struct Case {
    const char16_t* text;
    int max_width;
    const char16_t* shown;
  } cases[] = {
      {u"PavokeUpdate2e5600.txt", 22, u"PavokeUpdate2e5600.txt"},
      {u"PavokeUpdate2e5600.txt", 11, u"Pav\u2026600.txt"},
      {u"PavokeUpdate2e5600FMD5.txt", 11, u"Pav\u2026MD5.txt"},
      {u"PavokeUpdate2e5600MidDump.dmp", 12, u"Pav\u2026Dump.dmp"},
      {u"abc", 2, u"\u2026c"},
      {u"abc", 1, u"\u2026"},
      {u"abc", 0, u"\u2026"},
      {u"", 0, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MiddleEllipsis(c.text, c.max_width, &Units), c.shown) << c.max_width;
  }
}

}  // namespace
}  // namespace pavoke::reporter
