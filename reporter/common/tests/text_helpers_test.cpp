/*
 * Checks the text helpers mostly with tables of inputs and expected results, with the weight on
 * the edges: null and empty text, exact limits, overflow and unpaired surrogates. Outputs are
 * often given an old value first, to show what a function does with what it finds there.
 */
#include "reporter/common/text_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pavoke::reporter {
namespace {

using ::testing::ElementsAre;

TEST(ToUtf8, StopsBeforeTheCharacterThatCrossesTheLimit) {
  // The three characters take 1, 3 and 1 bytes. Limit 3 therefore stops after "a", since the euro
  // sign would end at byte 4, and limit 5 takes everything.
  const char16_t text[] = u"a\u20ACb";
  struct Case {
    int limit;
    std::string want;
  } cases[] = {
      {0, ""},
      {-1, ""},
      {1, "a"},
      {3, "a"},
      {4, "a\xE2\x82\xAC"},
      {5,
       "a\xE2\x82\xAC"
       "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUtf8(text, -1, c.limit), c.want) << "limit " << c.limit;
  }
  EXPECT_EQ(ToUtf8(nullptr, -1, 10), "");
  EXPECT_EQ(ToUtf8(text, 0, 10), "");
}

TEST(ToUtf8, EncodesNulPairsAndLoneSurrogatesAsTheServerReadsThem) {
  // The length is passed because -1 would stop at the null in the middle. That null becomes the
  // two bytes C0 80.
  const char16_t nul[] = {u'x', 0, u'y'};
  EXPECT_EQ(ToUtf8(nul, 3, 100), std::string("x\xC0\x80y"));
  const char16_t pair[] = {0xD83D, 0xDE00, 0};  // U+1F600
  EXPECT_EQ(ToUtf8(pair, -1, 100), "\xF0\x9F\x98\x80");
  EXPECT_EQ(ToUtf8(pair, -1, 3), "");  // the pair is one character of four bytes
  // Lone surrogates, wherever they stand, become U+FFFD: well-formed UTF-8 of the same length.
  const char16_t lone[] = {0xDC00, u'a', 0xD800, 0xD800, 0xDE00, 0xDFFF, 0xDBFF, 0};
  // The first D800 is followed by another high surrogate and stands alone; the second pairs with
  // DE00 to give U+10200. The literal is split because a hex escape swallows all hex digits after
  // it, including the letter a.
  EXPECT_EQ(ToUtf8(lone, -1, 100),
            "\xEF\xBF\xBD"
            "a\xEF\xBF\xBD\xF0\x90\x88\x80\xEF\xBF\xBD\xEF\xBF\xBD");
  // The replacement character and "a" take four bytes; the next replacement would make seven.
  EXPECT_EQ(ToUtf8(lone, -1, 6),
            "\xEF\xBF\xBD"
            "a");
  EXPECT_EQ(ToUtf8(u"\u00E9"), "\xC3\xA9");
}

TEST(ParseUnsigned, ReadsDecimalAndHexadecimalWithinThirtyTwoBits) {
  // The two decimal overflows fail in different places: 4294967296 wraps when its last digit is
  // added, and 42949672950 is refused before its eleventh digit is multiplied in.
  struct Case {
    const char16_t* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {u" 0x1F ", true, 31},
      {u"0X1f", true, 31},
      {u"+42", true, 42},
      {u"\t7\r\n", true, 7},
      {u"4294967295", true, 4294967295u},
      {u"4294967296", false, 0},
      {u"42949672950", false, 0},
      {u"0xFFFFFFFF", true, 0xFFFFFFFFu},
      {u"0x100000000", false, 0},
      {u"12a", false, 0},
      {u"1 2", false, 0},
      {u"", false, 0},
      {u"-1", false, 0},
      {u"++1", false, 0},
  };
  for (const Case& c : cases) {
    // 99 shows that a failed parse sets the value to 0 and does not leave it alone.
    uint32_t value = 99;
    // The message holds just the first character of the text. For the empty text that is the
    // terminator, which is still inside the array.
    EXPECT_EQ(ParseUnsigned(c.text, value), c.ok) << std::string(c.text, c.text + 1);
    EXPECT_EQ(value, c.value);
  }
  uint32_t value = 5;
  EXPECT_FALSE(ParseUnsigned(nullptr, value));
  EXPECT_EQ(value, 0u);
}

TEST(SplitText, KeepsEmptyPieces) {
  // The old entry must disappear, since SplitText clears the list first. Two separators give three
  // pieces, even when pieces are empty; an empty text gives none.
  std::vector<std::u16string> list{u"old"};
  SplitText(u";a;", u';', list);
  EXPECT_THAT(list, ElementsAre(u"", u"a", u""));
  SplitText(u"x.exe;y.log;", u';', list);
  EXPECT_THAT(list, ElementsAre(u"x.exe", u"y.log", u""));
  SplitText(u"", u';', list);
  EXPECT_TRUE(list.empty());
  SplitText(u"one", u';', list);
  EXPECT_THAT(list, ElementsAre(u"one"));
}

TEST(SplitCommandLine, GroupsQuotedArgumentsAndSkipsBlanks) {
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> want;
  } cases[] = {
      {u"  a\t b  ", {u"a", u"b"}},
      {u"\"C:\\Program Files\\x.exe\" /s", {u"C:\\Program Files\\x.exe", u"/s"}},
      {u"a \"\" b", {u"a", u"b"}},  // an empty pair outside quotes is skipped
      {u"\"\"x", {u"x"}},
      {u"say\"hi\" z", {u"say\"hi\"", u"z"}},  // a quote after a character is a character
      {u"\"open end  ", {u"open end"}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    // A new list for each case is needed because SplitCommandLine appends and does not clear.
    std::vector<std::u16string> list;
    SplitCommandLine(c.text, list);
    // The unclosed quote takes the rest of the line as one argument, without its trailing blanks.
    EXPECT_EQ(list, c.want);
  }
}

TEST(TruncateAtChar, CutsBeforeTheFirstOccurrence) {
  std::u16string text = u"a,b,c";
  TruncateAtChar(text, u',');
  EXPECT_EQ(text, u"a");
  text = u"abc";
  TruncateAtChar(text, u',');
  EXPECT_EQ(text, u"abc");
}

TEST(ExpandKeyTemplate, ReplacesNamesBetweenDollarSigns) {
  const KeyMap values{{u"ver", u"1.2"}, {u"Name", u"Pavoke"}};
  EXPECT_EQ(ExpandKeyTemplate(u"v$ver$ of $Name$", values), u"v1.2 of Pavoke");
  // An empty name, two dollar signs in a row, stands for one dollar sign.
  EXPECT_EQ(ExpandKeyTemplate(u"cost $$5", values), u"cost $5");
  EXPECT_EQ(ExpandKeyTemplate(u"[$missing$]", values), u"[]");
  EXPECT_EQ(ExpandKeyTemplate(u"[$name$]", values), u"[]");  // the lookup is case-sensitive
  // A name that is never closed is dropped along with its dollar sign.
  EXPECT_EQ(ExpandKeyTemplate(u"end $ver", values), u"end ");
  EXPECT_EQ(ExpandKeyTemplate(nullptr, values), u"");
}

TEST(BytesToHex, WritesUpperCasePairs) {
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
  EXPECT_EQ(BytesToHex(bytes, 3, false), u"00AB7F");
  // The blank follows each pair, the last one included.
  EXPECT_EQ(BytesToHex(bytes, 3, true), u"00 AB 7F ");
  EXPECT_EQ(BytesToHex(bytes, 0, false), u"");
}

TEST(FormatPointerList, PrintsEachValueAsAPointerWithABlank) {
  const uint64_t values[] = {0x1234, 0xFFFF};
  // The width follows the pointer size of the build: 16 digits or 8.
  if (sizeof(void*) == 8) {
    EXPECT_EQ(FormatPointerList(values, 2), u"0000000000001234 000000000000FFFF ");
  } else {
    EXPECT_EQ(FormatPointerList(values, 2), u"00001234 0000FFFF ");
  }
}

}  // namespace
}  // namespace pavoke::reporter
