/*
 * Formats into fixed buffers and compares both the text and the returned count. Most cases go
 * through Fmt, which expects the output to fit; the cutting cases call FormatWide directly,
 * because there -1 is the expected answer.
 */
#include "ime/base/wide_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pavoke::ime {
namespace {

template <typename... Args>
std::u16string Fmt(const char16_t* pattern, Args... args) {
  // Room for 255 units and the terminator; the check on n reports a pattern that outgrows it.
  char16_t out[256];
  const int32_t n = FormatWide(out, 256, pattern, args...);
  EXPECT_GE(n, 0);
  return std::u16string(out);
}

TEST(FormatWide, Integers) {
  EXPECT_EQ(Fmt(u"%d|%i|%d", 42, -7, 0), u"42|-7|0");
  EXPECT_EQ(Fmt(u"%d", INT32_MIN), u"-2147483648");
  EXPECT_EQ(Fmt(u"%u|%lu", 4294967295u, 12u), u"4294967295|12");
  EXPECT_EQ(Fmt(u"%x|%X|%08X", 0xbeefu, 0xbeefu, 0x1Au), u"beef|BEEF|0000001A");
  EXPECT_EQ(Fmt(u"[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42), u"[   42][42   ][00042][-0042]");
  // Precision counts digits only, so -7 with .3 becomes -007 and then gets two spaces to reach
  // width 6.
  EXPECT_EQ(Fmt(u"[%.3d][%6.3d][%.0d]", 7, -7, 0), u"[007][  -007][]");
  EXPECT_EQ(Fmt(u"[%*d][%-*d]", 4, 1, 3, 2), u"[   1][2  ]");
  EXPECT_EQ(Fmt(u"%lld|%I64u", INT64_MIN, UINT64_MAX),
            u"-9223372036854775808|18446744073709551615");
  EXPECT_EQ(Fmt(u"%zu|%Iu", static_cast<size_t>(1) << 40, static_cast<size_t>(5)),
            u"1099511627776|5");
  // Only the low 16 bits count: 70000 - 65536 = 4464.
  EXPECT_EQ(Fmt(u"%hd|%hu", 70000, 70000), u"4464|4464");
}

TEST(FormatWide, PointersTextsAndLiterals) {
  EXPECT_EQ(Fmt(u"%p", reinterpret_cast<void*>(0xABCDEF12345ull)), u"00000ABCDEF12345");
  EXPECT_EQ(Fmt(u"%p", static_cast<void*>(nullptr)), u"0000000000000000");
  EXPECT_EQ(Fmt(u"\"%s\" %s", u"C:\\a b", u"中文"), u"\"C:\\a b\" 中文");
  EXPECT_EQ(Fmt(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
  EXPECT_EQ(Fmt(u"[%.2s][%4s][%-4s]", u"abcdef", u"ab", u"ab"), u"[ab][  ab][ab  ]");
  EXPECT_EQ(Fmt(u"%c%c", u'x', u'中'), u"x中");
  // Neither the unknown %q nor the lone % at the end consumes an argument.
  EXPECT_EQ(Fmt(u"100%% %q %"), u"100% %q %");
}

TEST(FormatWide, CutsAtTheBufferAndReportsIt) {
  struct Case {
    size_t units;
    const char16_t* text;
    int32_t result;
    std::u16string stored;
  } cases[] = {
      {4, u"abc", 3, u"abc"}, {4, u"abcd", -1, u"abc"}, {4, u"abcdefgh", -1, u"abc"},
      {1, u"a", -1, u""},     {4, u"", 0, u""},
  };
  for (const Case& c : cases) {
    char16_t out[8];
    // With the buffer full of '#', the stored text can end in the right place only if FormatWide
    // wrote the terminator.
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(FormatWide(out, c.units, u"%s", c.text), c.result) << c.units;
    EXPECT_EQ(std::u16string(out), c.stored);
  }
  char16_t out[6];
  // The full text has 7 units; 6 units of buffer leave 5 for text.
  EXPECT_EQ(FormatWide(out, 6, u"%d", -123456), -1);
  EXPECT_EQ(std::u16string(out), u"-1234");
}

}  // namespace
}  // namespace pavoke::ime
