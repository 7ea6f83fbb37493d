/*
 * Checks a printf-like formatter for UTF-16 log text whose arguments carry their own type through
 * MakeLogArg. Because the types are known, a conversion without a fitting argument can be copied
 * to the output instead of reading a wrong value.
 */
#include "reporter/core/log_format.h"

#include <gtest/gtest.h>

#include <string>

namespace pavoke::reporter {
namespace {

// Keeps only the low byte of each unit, which is enough for the ASCII text compared here.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(LogFormat, FormatsTheReportersConversions) {
  const std::u16string text = u"CmdLine=\"C:\\x\"";
  EXPECT_EQ(FormatLogText(u"Parse cmd line (bug info) failed, CmdLine=%s", {MakeLogArg(u"1c:2")}),
            u"Parse cmd line (bug info) failed, CmdLine=1c:2");
  EXPECT_EQ(FormatLogText(u"%s|%S|%hs",
                          {MakeLogArg(text), MakeLogArg("4.2"), MakeLogArg(std::string("narrow"))}),
            u"CmdLine=\"C:\\x\"|4.2|narrow");
  // The -1 under `%u` is taken as 32 bits and prints 4294967295, while `%ld` accepts a 64-bit
  // value.
  EXPECT_EQ(FormatLogText(u"%d %i %u %lu %ld", {MakeLogArg(-5), MakeLogArg(7), MakeLogArg(-1),
                                                MakeLogArg(4242u), MakeLogArg(int64_t{-9})}),
            u"-5 7 4294967295 4242 -9");
  EXPECT_EQ(FormatLogText(u"%x %X %08X %-4d| %5s|%.2s",
                          {MakeLogArg(255), MakeLogArg(0xBEEFu), MakeLogArg(0xABu), MakeLogArg(3),
                           MakeLogArg(u"ab"), MakeLogArg(u"abc")}),
            u"ff BEEF 000000AB 3   |    ab|ab");
  // Pointers are padded to the full width of the build, in capitals and without `0x`.
  EXPECT_EQ(FormatLogText(u"%p", {MakeLogArg(reinterpret_cast<void*>(0x1C))}),
            sizeof(void*) == 8 ? u"000000000000001C" : u"0000001C");
  EXPECT_EQ(FormatLogText(u"%c%c 100%%", {MakeLogArg(u'o'), MakeLogArg(u'k')}), u"ok 100%");
  EXPECT_EQ(FormatLogText(u"中文：%s", {MakeLogArg(u"输入法")}), u"中文：输入法");
}

TEST(LogFormat, AMissingOrMismatchedArgumentIsWrittenAsItStands) {
  // The first argument is used up by `%s`; `%d` finds none left and stays as text.
  EXPECT_EQ(FormatLogText(u"a %s b %d", {MakeLogArg(u"x")}), u"a x b %d");
  EXPECT_EQ(FormatLogText(u"%d", {MakeLogArg(u"text")}), u"%d");
  EXPECT_EQ(FormatLogText(u"%s", {MakeLogArg(12)}), u"%s");
  EXPECT_EQ(FormatLogText(u"trailing %", {}), u"trailing %");
  EXPECT_EQ(FormatLogText(u"%q", {MakeLogArg(1)}), u"%q");
  // The variable gives the null a string type; the argument then fits `%s` and prints a
  // placeholder.
  const char16_t* none = nullptr;
  EXPECT_EQ(Narrow(FormatLogText(u"%s", {MakeLogArg(none)})), "(null)");
}

}  // namespace
}  // namespace pavoke::reporter
