#include "ime/base/string_conv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pavoke::ime {
namespace {

std::u16string ToWide(const std::string& utf8, int32_t* units = nullptr) {
  ByteBuffer out;
  const int32_t n = Utf8ToWide(utf8.c_str(), &out);
  if (units) *units = n;
  if (n == 0) return std::u16string();
  EXPECT_EQ(out.size(), 2 * n + 2);
  const auto* text = static_cast<const char16_t*>(out.data());
  EXPECT_EQ(text[n], u'\0');
  return std::u16string(text, n);
}

std::string ToUtf8(const std::u16string& wide) {
  ByteBuffer out;
  const int32_t n = WideToUtf8(wide.c_str(), &out);
  if (n == 0) return std::string();
  EXPECT_EQ(out.size(), n + 1);
  EXPECT_EQ(static_cast<const char*>(out.data())[n], '\0');
  return std::string(static_cast<const char*>(out.data()), n);
}

TEST(Utf8ToWide, OneChineseCharacterIsOneUnit) {
  ByteBuffer out;
  EXPECT_EQ(Utf8ToWide("\xE4\xB8\xAD", &out), 1);
  ASSERT_EQ(out.size(), 4);
  const auto* text = static_cast<const char16_t*>(out.data());
  EXPECT_EQ(text[0], u'\u4E2D');
  EXPECT_EQ(text[1], u'\0');
}

TEST(StringConv, EmptyAndNullLeaveTheBufferAlone) {
  ByteBuffer out;
  out.Assign("keep", 4);
  EXPECT_EQ(Utf8ToWide("", &out), 0);
  EXPECT_EQ(Utf8ToWide(nullptr, &out), 0);
  EXPECT_EQ(WideToUtf8(u"", &out), 0);
  EXPECT_EQ(WideToUtf8(nullptr, &out), 0);
  ASSERT_EQ(out.size(), 4);
  EXPECT_EQ(std::string(static_cast<const char*>(out.data()), 4), "keep");
}

TEST(StringConv, RoundTripsValidText) {
  const std::u16string texts[] = {
      u"plain ascii", u"Tolmak输入法", u"\u00E9\u07FF\u0800\uFFFD\uFFFF",
      u"\U00010000\U0001F600\U0010FFFF", u"C:\\Users\\u\\AppData\\Roaming\\Veltrix\\Pavoke\\"};
  for (const std::u16string& text : texts) {
    EXPECT_EQ(ToWide(ToUtf8(text)), text);
  }
  EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  int32_t units = 0;
  EXPECT_EQ(ToWide("\xF0\x9F\x98\x80", &units), u"\U0001F600");
  EXPECT_EQ(units, 2);
}

TEST(Utf8ToWide, InvalidSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"a\x80z", u"a\uFFFDz"},                            // lone continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong two-byte form
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE4\xB8", u"\uFFFD"},                            // cut at the end
      {"\xE4\xB8z", u"\uFFFDz"},                          // cut by an ASCII byte
      {"\xF0\x9F\x98z", u"\uFFFDz"},
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToWide(c.utf8), c.wide) << c.utf8;
}

TEST(WideToUtf8, UnpairedSurrogatesBecomeReplacementCharacters) {
  struct Case {
    std::u16string wide;
    std::string utf8;
  } cases[] = {
      {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},
      {std::u16string(1, char16_t(0xDE00)) + u"a",
       "\xEF\xBF\xBD"
       "a"},
      {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.wide), c.utf8);
}

TEST(SplitString, DropsEmptyPiecesAndAppends) {
  struct Case {
    std::string text;
    std::string delimiter;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a;;b;", ";", {"a", "b"}},
      {"abc", ";", {"abc"}},
      {"", ";", {}},
      {";;;", ";", {}},
      {"C:\\a\\\\b\\", "\\", {"C:", "a", "b"}},
      {"x::y::::z", "::", {"x", "y", "z"}},
      {"abc", "", {"abc"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> out;
    SplitString(c.text, c.delimiter, &out);
    EXPECT_EQ(out, c.pieces) << c.text;
  }
  std::vector<std::string> out = {"kept"};
  SplitString("n:m", ":", &out);
  EXPECT_EQ(out, (std::vector<std::string>{"kept", "n", "m"}));
}

TEST(FindFirstNotOf, FindsTheFirstByteOutsideTheSet) {
  const std::string set = ". \n\r\t";
  struct Case {
    std::string bytes;
    int64_t index;
  } cases[] = {{". .", -1}, {"..a", 2}, {"", -1}, {"x", 0}, {std::string("\0.", 2), 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(FindFirstNotOf(c.bytes.data(), c.bytes.size(), set.data(), set.size()), c.index)
        << c.bytes;
  }
  EXPECT_EQ(FindFirstNotOf("\xFF\x01", 2, "\xFF", 1), 1);
}

}  // namespace
}  // namespace pavoke::ime
