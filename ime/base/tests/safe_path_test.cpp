/*
 * Feeds paths to IsSafePath and compares its verdicts. A component is refused when, apart from
 * blanks and tabs, it consists of two or more dots.
 */
#include <gtest/gtest.h>

#include "ime/base/wide_string.h"

namespace pavoke::ime {
namespace {

TEST(IsSafePath, RefusesEveryParentComponent) {
  // Dots inside a longer name are harmless: "a..b" and "...x" pass, while "...", " .." and "..\t"
  // are refused like "..", at the start, middle or end of a path.
  struct Case {
    const char16_t* path;
    bool safe;
  } cases[] = {
      {u"", true},
      {u".", true},
      {u"C:\\a\\b", true},
      {u"C:\\a..b\\c", true},
      {u"C:\\a\\...x\\b", true},
      {u"C:\\a\\.\\b", true},
      {u"..", false},
      {u"C:\\a\\..\\b", false},
      {u"C:\\a\\ ..\\b", false},
      {u"C:\\a\\.. \\b", false},
      {u"C:\\a\\...\\b", false},
      {u"C:\\a\\..\t\\b", false},
      {u"..\\x", false},
      {u"x\\..", false},
      {u"C:\\a\\..\\", false},
      // "/" separates as well as "\".
      {u"C:/a/../b", false},
      {u"../x", false},
      {u"C:\\a/..\\b", false},
      {u"Dict\\name/../../../x", false},
      {u"C:/a..b/c", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideString(c.path).IsSafePath(), c.safe) << WideString(c.path).ToUtf8();
  }
}

}  // namespace
}  // namespace pavoke::ime
