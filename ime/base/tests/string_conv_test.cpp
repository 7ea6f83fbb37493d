/*
 * Exercises the UTF-8 and UTF-16 conversions, string splitting and a byte search. The conversions
 * return a count without the terminator but write the terminator into the buffer, and the helpers
 * check both on each non-empty result.
 */
#include "ime/base/string_conv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pavoke::ime {
namespace {

// The buffer size is in bytes: 3 units give 2 * 3 + 2 = 8.
std::u16string ToWide(const std::string& utf8, int32_t* units = nullptr) {
  ByteBuffer out;
  const int32_t n = Utf8ToWide(utf8.c_str(), &out);
  if (units) *units = n;
  // With a count of 0 the buffer is left untouched, so there is no text to read from it.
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

TEST(StringConv, ConvertsUpToTheTerminator) {
  EXPECT_EQ(ToUtf8(u"Tolmak输入法\U0001F600"), "Tolmak输入法\xF0\x9F\x98\x80");
  int32_t units = 0;
  // The emoji takes two units as a surrogate pair, and the cut-off sequence E4 B8 becomes a single
  // U+FFFD: 2 + 1 = 3.
  EXPECT_EQ(ToWide("\xF0\x9F\x98\x80\xE4\xB8", &units), u"\U0001F600\uFFFD");
  EXPECT_EQ(units, 3);
}

// An empty delimiter splits nothing and gives the whole text. Results are added behind what the
// vector already holds, so callers wanting a fresh list must clear it.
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
  // Lengths are passed explicitly, so a zero byte is data like any other and is found at index 0.
  // The answer is -1 when all bytes are in the set or there are none.
  for (const Case& c : cases) {
    EXPECT_EQ(FindFirstNotOf(c.bytes.data(), c.bytes.size(), set.data(), set.size()), c.index)
        << c.bytes;
  }
  // Bytes above 0x7F must match as well: 0xFF is in the set, so the search stops at index 1.
  EXPECT_EQ(FindFirstNotOf("\xFF\x01", 2, "\xFF", 1), 1);
}

}  // namespace
}  // namespace pavoke::ime
