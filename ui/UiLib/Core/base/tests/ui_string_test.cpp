/*
 * Checks a string class that keeps up to 62 units inside the object and longer text on the heap.
 * The tests cross that limit in both directions, pass pointers into the string's own buffer and
 * fix the results for null, negative and oversized arguments. Searching, replacing, comparing and
 * the conversion to UTF-8 follow, with expected values worked out by code unit.
 */
#include "ui/UiLib/Core/base/ui_string.h"

#include <gtest/gtest.h>

#include <string>

namespace UiLib {
namespace {

std::u16string Units(size_t n, char16_t c = u'x') { return std::u16string(n, c); }

std::u16string Text(const CUiString& s) { return std::u16string(s.GetData()); }

TEST(CUiString, StorageMovesBetweenInlineAndHeapAt62Units) {
  CUiString s(Units(62).c_str());
  EXPECT_TRUE(s.IsInline());
  EXPECT_EQ(s.GetLength(), 62);
  // The 63rd unit no longer fits, so the text has to be moved to the heap before the new unit is
  // appended.
  s += u'y';
  EXPECT_FALSE(s.IsInline());
  EXPECT_EQ(Text(s), Units(62) + u"y");
  s = Units(62).c_str();
  EXPECT_TRUE(s.IsInline());
  EXPECT_EQ(Text(s), Units(62));
  s.Assign(Units(200).c_str());
  EXPECT_FALSE(s.IsInline());
  s.Assign(Units(100, u'z').c_str());  // shorter heap text reuses the block
  EXPECT_EQ(Text(s), Units(100, u'z'));
  s.Empty();
  EXPECT_TRUE(s.IsInline());
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CUiString, NullAndLengthRules) {
  CUiString s(u"abc");
  // A null source empties the string when assigned, but appending null leaves the text as it was.
  s.Assign(nullptr, -1);
  EXPECT_TRUE(s.IsEmpty());
  s = u"abc";
  s = static_cast<const char16_t*>(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  s = u"abc";
  s += static_cast<const char16_t*>(nullptr);
  EXPECT_EQ(Text(s), u"abc");
  s.Assign(u"abcdef", 2);
  EXPECT_EQ(Text(s), u"ab");
  s.Assign(u"ab", 10);  // the whole text when it is shorter
  EXPECT_EQ(Text(s), u"ab");
  EXPECT_EQ(Text(s + nullptr), u"ab");
  EXPECT_EQ(Text(s + u"cd"), u"abcd");
  s = std::u16string(u"std");
  EXPECT_EQ(Text(s), u"std");
  EXPECT_EQ(s.GetFirstChar(), u's');
}

TEST(CUiString, SelfReferenceSurvivesReallocation) {
  CUiString s(Units(70).c_str());
  // The source lies in the block that has to grow from 70 to 140 units, so the old block must stay
  // alive until its text has been copied.
  s.Append(s.GetData());
  EXPECT_EQ(Text(s), Units(140));
  // The last 10 of 140 units are short enough to be stored inline, and they must be copied before
  // the heap block holding them is given up.
  s.Assign(s.GetData() + 130);
  EXPECT_EQ(Text(s), Units(10));
  s.Append(s.GetData());
  EXPECT_EQ(Text(s), Units(20));
}

TEST(CUiString, SubstringsAndSearch) {
  const CUiString s(u"abcdef");
  struct Case {
    CUiString got;
    std::u16string want;
  } cases[] = {
      {s.Mid(2, -1), u"cdef"}, {s.Mid(4, 10), u"ef"}, {s.Mid(2, 0), u""},
      {s.Mid(6), u""},         {s.Left(-3), u""},     {s.Left(2), u"ab"},
      {s.Left(99), u"abcdef"}, {s.Right(2), u"ef"},   {CUiString(u"abc").Right(10), u"abc"},
  };
  // For Mid, a count of -1 means up to the end and a larger count is cut there. Left treats a
  // negative count as nothing.
  for (const Case& c : cases) EXPECT_EQ(Text(c.got), c.want);

  const CUiString abc(u"abc");
  EXPECT_EQ(abc.Find(u"b", 4), -1);
  // A start equal to the length finds nothing, and so does a negative one: it is not treated as 0.
  EXPECT_EQ(abc.Find(u"c", 3), -1);
  EXPECT_EQ(abc.Find(u"c", 2), 2);
  EXPECT_EQ(abc.Find(u"b", -1), -1);
  EXPECT_EQ(abc.Find(u"bc"), 1);
  EXPECT_EQ(CUiString(u"a,b,c").Find(u','), 1);
  EXPECT_EQ(CUiString(u"a\\b\\c").ReverseFind(u'\\'), 3);
  EXPECT_EQ(abc.Find(u'z'), -1);
  EXPECT_EQ(abc.ReverseFind(u'z'), -1);
}

TEST(CUiString, ReplaceNeverSearchesTheInsertedText) {
  CUiString s(u"aaa");
  // The result counts replacements. The scan continues behind the inserted text, otherwise
  // replacing a by aa would never end.
  EXPECT_EQ(s.Replace(u"a", u"aa"), 3);
  EXPECT_EQ(Text(s), u"aaaaaa");
  CUiString t(u"x--y--z");
  EXPECT_EQ(t.Replace(u"--", u""), 2);
  EXPECT_EQ(Text(t), u"xyz");
  EXPECT_EQ(t.Replace(u"", u"q"), 0);
  CUiString long_text(Units(60).c_str());
  // Growing from 60 to 120 units also takes the text from inline storage to the heap during the
  // replacement.
  EXPECT_EQ(long_text.Replace(u"x", u"yz"), 60);
  EXPECT_EQ(long_text.GetLength(), 120);
}

TEST(CUiString, CompareLowerAndUtf8) {
  EXPECT_LT(CUiString(u"a").Compare(u"b"), 0);
  // Comparison goes by unit value, so b (98) sorts after B (66), and a prefix sorts before the
  // longer text.
  EXPECT_GT(CUiString(u"b").Compare(u"B"), 0);
  EXPECT_LT(CUiString(u"ab").Compare(u"abc"), 0);
  EXPECT_TRUE(CUiString(u"x") == u"x");
  EXPECT_TRUE(CUiString(u"x") != CUiString(u"X"));
  EXPECT_TRUE(CUiString(u"A") < CUiString(u"a"));
  CUiString s(u"WindowInit\u00C4");
  s.MakeLower();
  // The ASCII capitals are lowered, while U+00C4 stays as it is.
  EXPECT_EQ(Text(s), u"windowinit\u00C4");
  EXPECT_EQ(CUiString(u"a\u00E9\u4E2D").ToUtf8(), "a\xC3\xA9\xE4\xB8\xAD");
  // A pair is one four-byte character; a lone half, either way round, is U+FFFD.
  EXPECT_EQ(CUiString(u"\U0001F600").ToUtf8(), "\xF0\x9F\x98\x80");
  const char16_t lone[] = {u'a', 0xD83D, u'b', 0xDE00, 0xDE00, 0xD83D, 0};
  // Each of the four unpaired halves becomes three bytes, one group after a and three after b. The
  // final half is followed by the terminator, which must not be taken as its partner. The literal
  // is split before b because b is a hex digit and would otherwise extend the escape.
  EXPECT_EQ(CUiString(lone).ToUtf8(),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace UiLib
