/*
 * Checks the text, length and capacity of WideString after each kind of change, then the block
 * handling of ByteBuffer, which WideString uses as scratch space for ToUtf8. Capacities are
 * compared exactly, so a change to the growth rule or to when a buffer is freed shows up here.
 * Text copies the content out, so a comparison does not depend on the buffer staying in place.
 */
#include "ime/base/wide_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace pavoke::ime {
namespace {

std::u16string Text(const WideString& s) { return s.ToStdWString(); }

TEST(WideString, AssignStoresExactlyWhatIsAsked) {
  struct Case {
    const char16_t* text;
    int32_t count;
    std::u16string expected;
    int32_t capacity;
  } cases[] = {
      {u"abc", 2, u"ab", 2}, {u"abc", -1, u"abc", 3}, {u"abc", 0, u"", 0},
      {u"", -1, u"", 0},     {nullptr, 5, u"", 0},    {u"中文", -1, u"中文", 2},
  };
  for (const Case& c : cases) {
    // The 16 units here are more than any row needs, so a non-empty Assign never reallocates.
    WideString s(u"previous content");
    s.Assign(c.text, c.count);
    EXPECT_EQ(Text(s), c.expected);
    EXPECT_EQ(s.length(), static_cast<int32_t>(c.expected.size()));
    // A clear frees the buffer; otherwise the old, larger buffer is kept.
    EXPECT_EQ(s.capacity(), c.expected.empty() ? 0 : 16);
  }
  WideString fresh;
  // A new string gets exactly the units asked for; the terminator at index 2 is not counted in the
  // capacity.
  fresh.Assign(u"abc", 2);
  EXPECT_EQ(fresh.capacity(), 2);
  EXPECT_EQ(fresh.c_str()[2], u'\0');
}

TEST(WideString, AppendGrowsByHalfOrToWhatIsNeeded) {
  WideString full(u"0123456789");
  ASSERT_EQ(full.capacity(), 10);
  full.Append(u"x");
  // Half of 10 added to 10 is 15, which is more than the 11 needed.
  EXPECT_EQ(full.capacity(), 15);
  EXPECT_EQ(Text(full), u"0123456789x");

  WideString empty;
  empty.Append(u"0123456789");
  // From capacity 0 the half-step gives 0, so the needed 10 wins.
  EXPECT_EQ(empty.capacity(), 10);
  empty.Append(nullptr).Append(u"");
  EXPECT_EQ(Text(empty), u"0123456789");
  EXPECT_EQ(empty.capacity(), 10);

  WideString roomy(u"0123456789");
  roomy.Assign(u"ab");
  roomy.Append(u"cd");
  // The shorter Assign kept the 10 units, so 2 + 2 fits without growing.
  EXPECT_EQ(roomy.capacity(), 10);
  EXPECT_EQ(Text(roomy), u"abcd");
}

TEST(WideString, AppendAndAssignOfItsOwnText) {
  WideString s(u"abc");
  // Growing from 3 to 6 units may move the buffer that the argument points into.
  s.Append(s.c_str());
  EXPECT_EQ(Text(s), u"abcabc");
  // Source units 2 to 4 overlap target units 0 to 2, so the copy must allow for overlap.
  s.Assign(s.c_str() + 2, 3);
  EXPECT_EQ(Text(s), u"cab");
}

TEST(WideString, EqualsTreatsClearedAndEmptyAlike) {
  WideString cleared(u"x");
  cleared.Clear();
  WideString empty;
  empty.Assign(u"");
  EXPECT_TRUE(empty.Equals(cleared));
  EXPECT_TRUE(WideString().Equals(empty));
  EXPECT_FALSE(empty.Equals(WideString(u"a")));
  EXPECT_TRUE(WideString(u"ab").Equals(WideString(u"ab")));
  EXPECT_FALSE(WideString(u"ab").Equals(WideString(u"abc")));
  EXPECT_FALSE(WideString(u"ab").Equals(WideString(u"aB")));
  // A cleared string still returns a readable terminator, not null; its two zero bytes read as an
  // empty char text.
  EXPECT_STREQ(reinterpret_cast<const char*>(cleared.c_str()), "");
}

TEST(WideString, IsBlank) {
  EXPECT_TRUE(WideString().IsBlank());
  EXPECT_TRUE(WideString(u" \t\r\n").IsBlank());
  EXPECT_FALSE(WideString(u" x ").IsBlank());
  // The ideographic space is not among the four characters that count as blank.
  EXPECT_FALSE(WideString(u"\u3000").IsBlank());
}

TEST(WideString, FormatReplacesAndAppendFormatAppends) {
  WideString s(u"old");
  EXPECT_EQ(s.Format(u"%s=%d", u"count", 42), 8);
  EXPECT_EQ(Text(s), u"count=42");
  // The result counts the two units added, not the new length of 10.
  EXPECT_EQ(s.AppendFormat(u".%d", 7), 2);
  EXPECT_EQ(Text(s), u"count=42.7");
  EXPECT_EQ(s.Format(u"%s", u""), 0);
  // An empty result goes through Assign, which frees the buffer.
  EXPECT_EQ(s.capacity(), 0);
}

// The limit applies to the formatted piece alone: AppendFormat still keeps the 2 units already
// there, giving up to 4097. A cut piece is stored even though the result is -1.
TEST(WideString, FormatCutsAt4095Units) {
  struct Case {
    size_t units;
    int32_t result;
    size_t stored;
  } cases[] = {{4094, 4094, 4094}, {4095, 4095, 4095}, {4096, -1, 4095}, {5000, -1, 4095}};
  for (const Case& c : cases) {
    const std::u16string long_text(c.units, u'w');
    WideString s;
    EXPECT_EQ(s.Format(u"%s", long_text.c_str()), c.result) << c.units;
    EXPECT_EQ(s.length(), static_cast<int32_t>(c.stored)) << c.units;
    WideString appended(u"ab");
    EXPECT_EQ(appended.AppendFormat(u"%s", long_text.c_str()), c.result) << c.units;
    EXPECT_EQ(appended.length(), static_cast<int32_t>(c.stored + 2)) << c.units;
  }
}

TEST(WideString, MoveAndCopy) {
  WideString a(u"path");
  (void)a.ToUtf8();  // fills the scratch space
  WideString& alias = a;
  // Source and target are the same object, so the move must not free the buffer it is about to
  // take.
  a = std::move(alias);
  EXPECT_EQ(Text(a), u"path");

  WideString b;
  b = std::move(a);
  EXPECT_EQ(Text(b), u"path");
  // The moved-from string is empty and can still be used.
  EXPECT_EQ(a.length(), 0);
  EXPECT_EQ(a.capacity(), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(a.c_str()), "");

  WideString c = b;
  c.Append(u"\\x");
  // The copy has its own buffer, so appending to it leaves the source alone.
  EXPECT_EQ(Text(b), u"path");
  EXPECT_EQ(Text(c), u"path\\x");
  c = b;
  EXPECT_TRUE(c.Equals(b));
}

TEST(WideString, ToUtf8) {
  EXPECT_EQ(WideString().ToUtf8(), "");
  // One, three and four bytes; the surrogate pair becomes a single four-byte sequence.
  EXPECT_EQ(WideString(u"a中\U0001F600").ToUtf8(), "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
}

TEST(ByteBuffer, AllocateZeroFillsTheSameSizeInPlace) {
  ByteBuffer buffer;
  EXPECT_EQ(buffer.Allocate(0), nullptr);
  EXPECT_EQ(buffer.Allocate(-3), nullptr);
  EXPECT_EQ(buffer.size(), 0);

  auto* first = static_cast<unsigned char*>(buffer.Allocate(16));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(buffer.size(), 16);
  // Dirties the block, so the zeros found below must come from the second Allocate.
  std::memset(first, 0xAB, 16);
  EXPECT_EQ(buffer.Allocate(16), first);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(first[i], 0) << i;

  // A size of 0 or less leaves the block alone.
  first[0] = 7;
  EXPECT_EQ(buffer.Allocate(0), nullptr);
  EXPECT_EQ(buffer.size(), 16);
  EXPECT_EQ(first[0], 7);

  auto* second = static_cast<unsigned char*>(buffer.Allocate(32));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(buffer.size(), 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(second[i], 0) << i;
}

TEST(ByteBuffer, AssignCopiesOrFrees) {
  ByteBuffer buffer;
  buffer.Assign("hello", 5);
  ASSERT_EQ(buffer.size(), 5);
  EXPECT_EQ(std::memcmp(buffer.data(), "hello", 5), 0);
  // A count of 0 frees the block even though the text is not null.
  buffer.Assign("x", 0);
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(buffer.size(), 0);
  buffer.Assign("hello", 5);
  // The null text wins over the count of 5, and the earlier block is freed.
  buffer.Assign(nullptr, 5);
  EXPECT_EQ(buffer.data(), nullptr);

  ByteBuffer moved;
  buffer.Assign("ab", 2);
  moved = std::move(buffer);
  EXPECT_EQ(moved.size(), 2);
  EXPECT_EQ(buffer.size(), 0);
  EXPECT_EQ(buffer.data(), nullptr);
}

}  // namespace
}  // namespace pavoke::ime
