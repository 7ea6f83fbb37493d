/*
 * Checks how text offered to an edit is cut to the room left and to a capped number of joining
 * code points per cluster, and which code points count as joining. Both functions work on plain
 * values, so no window, font or text host is needed. Each row of the first test gives an entry
 * with its surroundings, and expects the kept text along with separate counts for what the room
 * and the cluster cap removed. The second test checks the classification that the cap depends on.
 */
#include "ui/controls/rich_edit/text_entry_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace UiLib {
namespace {

std::u16string Marks(int n, char16_t first = 0x0300) {
  std::u16string out;
  for (int i = 0; i < n; ++i) out += char16_t(first + i % 0x70);
  return out;
}

// Every shape of entry: the room swept across its edge, pairs at the edge, marks past the cap
// alone, with the marks already before the entry and those after it, the joiners of emoji and
// Hangul, text past the scan.
TEST(TextEntryCut, KeepsTheRoomWholeCodePointsAndCappedClusters) {
  constexpr int kCap = kMaxMarksPerCluster;
  // Two UTF-16 units, so "ab" with it needs a room of 4. A room of 3 keeps "ab" and counts both
  // units as past the room.
  const std::u16string pair = u"\U0001F600";
  const std::u16string family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467";
  std::u16string emoji_chain = u"\U0001F468";
  // Each link adds 3 units but two joins, the joiner and the emoji it attaches. If the cap were
  // 16, eight links would fill it and the ninth would lose its joiner.
  for (int i = 0; i < kCap; ++i) emoji_chain += u"\u200D\U0001F468";
  const std::u16string long_text(100000, u'x');
  struct Case {
    const char* what;
    std::u16string text;
    int32_t room;
    // Text already on either side of the entry. Its marks share the cap with the entry's own:
    // after a letter with kCap - 3 marks, only 3 of 10 new ones are kept.
    std::u16string before, after;
    std::u16string kept;
    int32_t past_room, marks_dropped;
  } const cases[] = {
      {"fits", u"abc", 3, {}, {}, u"abc", 0, 0},
      {"one past", u"abcd", 3, {}, {}, u"abc", 1, 0},
      {"no room", u"abc", 0, {}, {}, u"", 3, 0},
      {"negative room", u"abc", -5, {}, {}, u"", 3, 0},
      {"pair at the edge", u"ab" + pair, 3, {}, {}, u"ab", 2, 0},
      {"pair fits", u"ab" + pair, 4, {}, {}, u"ab" + pair, 0, 0},
      {"lone surrogates count one each", u"\xDC00\xD800\xD800", 2, {}, {}, u"\xDC00\xD800", 1, 0},
      {"marks at the cap", u"a" + Marks(kCap), 100, {}, {}, u"a" + Marks(kCap), 0, 0},
      {"marks past the cap", u"a" + Marks(kCap + 5), 100, {}, {}, u"a" + Marks(kCap), 0, 5},
      {"each letter its own marks",
       u"a" + Marks(40) + u"b" + Marks(2),
       100,
       {},
       {},
       u"a" + Marks(kCap) + u"b" + Marks(2),
       0,
       40 - kCap},
      {"50,000 marks", u"a" + Marks(50000), 8192, {}, {}, u"a" + Marks(kCap), 0, 50000 - kCap},
      {"marks before the entry", Marks(10), 100, u"q" + Marks(kCap - 3), {}, Marks(3), 0, 7},
      {"marks alone at the start", Marks(kCap + 1), 100, {}, {}, Marks(kCap), 0, 1},
      {"marks after the entry",
       u"a" + Marks(10),
       100,
       {},
       Marks(kCap - 4) + u"z",
       u"a" + Marks(4),
       0,
       6},
      {"a letter between", u"a", 100, u"q" + Marks(kCap), Marks(kCap), u"a", 0, 0},
      {"a family emoji", family, 100, {}, {}, family, 0, 0},
      // The emoji after a dropped joiner stands alone.
      {"a chain of emoji",
       emoji_chain.substr(0, 2 + (kCap / 2 + 1) * 3),
       1000,
       {},
       {},
       emoji_chain.substr(0, 2 + kCap / 2 * 3) + u"\U0001F468",
       0,
       1},
      {"Hangul vowels",
       u"\u1100" + std::u16string(40, u'\u1161'),
       100,
       {},
       {},
       u"\u1100" + std::u16string(kCap, u'\u1161'),
       0,
       40 - kCap},
      {"past the scan",
       long_text,
       200000,
       {},
       {},
       long_text.substr(0, kMaxTextEntryScanUnits),
       100000 - kMaxTextEntryScanUnits,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextEntryCut cut = CutTextEntry(c.text, c.room, c.before, c.after);
    EXPECT_EQ(cut.kept, c.kept);
    // The full length is reported even when the scan stopped early, as it does for the 100,000
    // units of the last row.
    EXPECT_EQ(cut.offered_units, static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(cut.units_past_room, c.past_room);
    EXPECT_EQ(cut.marks_dropped, c.marks_dropped);
    EXPECT_EQ(cut.IsCut(), c.past_room + c.marks_dropped > 0);
  }
}

TEST(TextEntryCut, JoinersAreMarksJoinersSelectorsAndJamo) {
  // U+E0100 lies outside the 16-bit range, so the function must be given whole code points and not
  // UTF-16 units.
  for (char32_t c : {U'\u0301', U'\u20DD', U'\u0903', U'\u200D', U'\uFE0F', U'\U000E0100',
                     U'\u1161', U'\u11A8', U'\u034F'}) {
    EXPECT_TRUE(JoinsPreviousCluster(c)) << std::hex << uint32_t(c);
  }
  // U+1100 is a leading Hangul consonant, which starts a syllable, and U+200B is invisible but
  // does not join. An emoji joins only after a U+200D, which a function that sees a single code
  // point cannot know.
  for (char32_t c : {U'a', U'\u4E2D', U' ', U'\r', U'\u1100', U'\U0001F600', U'\u200B'}) {
    EXPECT_FALSE(JoinsPreviousCluster(c)) << std::hex << uint32_t(c);
  }
}

}  // namespace
}  // namespace UiLib
