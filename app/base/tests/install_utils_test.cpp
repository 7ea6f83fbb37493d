/*
 * Checks number parsing and local time texts; the latter depend on the time zone that the test
 * sets for its process first.
 */
#include "app/base/install_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace pavoke::app {
namespace {

std::u16string Text(const ime::WideString& s) { return s.ToStdWString(); }

TEST(InstallUtils, WideStringToLongReadsLikeAtol) {
  struct Case {
    const char16_t* text;
    int32_t want;
  } cases[] = {{u" 42abc", 42}, {u"abc", 0}, {u"", 0}, {u"-7", -7}, {u"+15 x", 15}};
  for (const Case& c : cases) EXPECT_EQ(WideStringToLong(ime::WideString(c.text)), c.want);
}

TEST(InstallUtils, FormatLocalTimeInTheLocalZone) {
  setenv("TZ", "CST-8", 1);  // UTC+8 without a zone database
  tzset();
  // One day after the epoch is midnight UTC on 2 January, hence eight in the morning here.
  EXPECT_EQ(Text(FormatLocalTime(86400)), u"1970-01-02 08:00:00");
  EXPECT_EQ(Text(FormatLocalTime(1773450307)), u"2026-03-14 09:05:07");
  EXPECT_TRUE(FormatLocalTime(0).empty());
  EXPECT_TRUE(FormatLocalTime(-5).empty());
}

}  // namespace
}  // namespace pavoke::app
