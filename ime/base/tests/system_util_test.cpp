/*
 * Runs LocalLowFromPackagedLocalAppData over a table of paths: a match cuts the path before
 * `\Packages\` and appends `Low` to what is left.
 */
#include <gtest/gtest.h>

#include "ime/base/system_util_p.h"

namespace sorq {
namespace {

// A path without `\Packages\` gives an empty result, even when it ends in `Local`.
TEST(SystemUtil, LowFolderInsideAppContainer) {
  struct Case {
    std::u16string local, low;
  } cases[] = {
      {u"C:\\Users\\u\\AppData\\Local\\Packages\\x\\AC", u"C:\\Users\\u\\AppData\\LocalLow"},
      {u"C:\\Users\\u\\AppData\\Local", u""},
      {u"C:\\Users\\u\\AppData\\Local\\packages\\x", u""},  // case-sensitive
      {u"C:\\a\\Packages\\b\\Packages\\c", u"C:\\aLow"},    // the first occurrence
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::LocalLowFromPackagedLocalAppData(c.local), c.low);
  }
}

}  // namespace
}  // namespace sorq
