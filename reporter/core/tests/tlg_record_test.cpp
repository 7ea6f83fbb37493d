/*
 * Checks the binary log: MakeTlgRecord builds a record, AppendTlgRecords adds records to a file,
 * and ReadTlgRecords returns the newest ones of a session as raw bytes, which TlgMessages turns
 * back into text. The records follow each other without separators, so the size at the start of
 * one is the only way to the next; many cases here damage or cut that chain. The last test covers
 * moving a log that has grown too large aside.
 */
#include "reporter/core/tlg_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace pavoke::reporter {
namespace {

// Copies the value out, since a byte buffer promises no alignment for wider types. The caller has
// to keep `offset + sizeof(T)` within the record.
template <typename T>
T At(const std::vector<uint8_t>& r, size_t offset) {
  T value;
  std::memcpy(&value, r.data() + offset, sizeof(value));
  return value;
}

// The fields get different values so that two swapped ones would show up in the byte checks. The
// session is left to the caller because reading selects by it.
TlgHead Head(uint32_t session) {
  TlgHead head;
  head.process_id = 1234;
  head.thread_id = 56;
  head.tick = 0x01020304;
  head.time = 1797400000;
  head.session = session;
  head.start_tick = 0x0A0B0C0D;
  return head;
}

// Joins records as they lie in the file, which is also the form ReadTlgRecords returns, so results
// can be compared byte for byte.
std::string Raw(const std::vector<std::vector<uint8_t>>& records) {
  std::string all;
  for (const auto& r : records) all.append(r.begin(), r.end());
  return all;
}

void WriteFile(const std::filesystem::path& path, size_t size, char fill) {
  std::ofstream(path, std::ios::binary) << std::string(size, fill);
}

TEST(TlgRecord, HeadAndTextsByteForByte) {
  // Blanks, tabs and line ends around both texts are trimmed, leaving 9 and 5 units to be counted
  // in the size.
  const std::vector<uint8_t> r = MakeTlgRecord(Head(77), u" bugreport\t", u"  hello \r\n");
  // 168 + ((0 + 2 * (4 + 9 + 5) + 9) rounded down to a multiple of 4).
  ASSERT_EQ(r.size(), 212u);
  EXPECT_EQ(At<uint32_t>(r, 0), 212u);
  EXPECT_EQ(At<uint32_t>(r, 4), 2u);
  EXPECT_EQ(At<uint32_t>(r, 8), 0u);
  EXPECT_EQ(At<uint32_t>(r, 12), 1234u);
  EXPECT_EQ(At<uint32_t>(r, 16), 56u);
  EXPECT_EQ(At<uint32_t>(r, 20), 0x01020304u);
  EXPECT_EQ(At<uint32_t>(r, 24), 0u);
  EXPECT_EQ(At<uint64_t>(r, 32), 1797400000u);
  EXPECT_EQ(At<uint32_t>(r, 48), 77u);
  EXPECT_EQ(At<uint32_t>(r, 52), 0x0A0B0C0Du);
  // Offsets of the texts, each ending in a 2-byte terminator: 168 + 10 = 178 for the module, + 20
  // = 198 for the message, + 12 = 210 for the end of the data. Two bytes of padding complete the
  // 212.
  EXPECT_EQ(At<uint16_t>(r, 56), 168);
  EXPECT_EQ(At<uint16_t>(r, 58), 178);
  EXPECT_EQ(At<uint16_t>(r, 60), 198);
  EXPECT_EQ(At<uint16_t>(r, 62), 210);
  EXPECT_EQ(At<uint16_t>(r, 64), 0);
  for (size_t at : {28u, 40u, 44u}) EXPECT_EQ(At<uint32_t>(r, at), 0u) << at;
  for (size_t at = 66; at < 104; ++at) EXPECT_EQ(r[at], 0) << at;
  // The file and function names are stored as plain text; only module and message are scrambled.
  EXPECT_EQ(std::memcmp(r.data() + 104, u"file", 8), 0);
  for (size_t at = 112; at < 168; ++at) EXPECT_EQ(r[at], 0) << at;
  EXPECT_EQ(std::memcmp(r.data() + 168, u"func", 10), 0);
  const std::u16string_view module = u"bugreport";
  // The key index starts again at 0 for each text, so module and message can be decoded
  // independently.
  for (size_t j = 0; j < module.size(); ++j) {
    EXPECT_EQ(At<char16_t>(r, 178 + 2 * j), module[j] ^ TlgKey(j)) << j;
  }
  EXPECT_EQ(At<char16_t>(r, 178 + 18), TlgKey(9));  // the terminator, scrambled
  const std::u16string_view message = u"hello";
  for (size_t j = 0; j < message.size(); ++j) {
    EXPECT_EQ(At<char16_t>(r, 198 + 2 * j), message[j] ^ TlgKey(j)) << j;
  }
  EXPECT_EQ(At<char16_t>(r, 198 + 10), TlgKey(5));
  EXPECT_EQ(At<uint16_t>(r, 210), 0);  // padding
  // The key repeats every 64 units.
  EXPECT_EQ(TlgKey(64), TlgKey(0));
  EXPECT_EQ(TlgKey(130), TlgKey(2));
}

TEST(TlgRecord, SizesForEveryPadding) {
  for (size_t n = 0; n < 8; ++n) {
    const std::vector<uint8_t> r = MakeTlgRecord(Head(1), u"m", std::u16string(n, u'x'));
    // For n = 0 this is 168 + (19 rounded down to 16) = 184, exactly what the texts need. For n =
    // 1 it is 188, where 186 would do, so 2 bytes are padding.
    EXPECT_EQ(r.size(), 168 + ((2 * (4 + 1 + n) + 9) & ~size_t{3})) << n;
    EXPECT_EQ(r.size() % 4, 0u);
    EXPECT_GE(r.size(), 168 + 10 + 4 + 2 * (n + 1));
  }
}

TEST(TlgRecord, WriteThenReadTheRecordsOfOneSession) {
  testing::TempDir dir;
  const auto log = dir.path() / "crashdesk_64.tlg";
  std::vector<std::vector<uint8_t>> bug;
  std::vector<std::vector<uint8_t>> all;
  for (int i = 0; i < 10; ++i) {
    all.push_back(MakeTlgRecord(Head(7), u"bugreport", u"line " + std::u16string(i, u'i')));
    bug.push_back(all.back());
    all.push_back(MakeTlgRecord(Head(8), u"bugreport", u"other session"));
    all.push_back(MakeTlgRecord(Head(7), u"netlog", u"other module"));
  }
  // Two calls with 15 records each: the second has to add to the file and not replace it.
  ASSERT_TRUE(AppendTlgRecords(log, std::span(all).first(15)));
  ASSERT_TRUE(AppendTlgRecords(log, std::span(all).subspan(15)));

  // The filter matches part of the module name. The count takes the newest matches, but they come
  // back in file order, oldest first.
  EXPECT_EQ(ReadTlgRecords(log, 7, u"bug", 3), Raw({bug[7], bug[8], bug[9]}));
  EXPECT_EQ(ReadTlgRecords(log, 7, u"bugreport", 100), Raw(bug));
  // An empty filter takes any module of the session, so the last two are a `bugreport` and a
  // `netlog` record; the record of session 8 between them is skipped without being counted.
  EXPECT_EQ(ReadTlgRecords(log, 7, u"", 2), Raw({bug[9], all.back()}));
  EXPECT_EQ(ReadTlgRecords(log, 7, u"BUG", 100), "");  // case-sensitive
  EXPECT_EQ(ReadTlgRecords(log, 7, u"absent", 100), "");
  EXPECT_EQ(ReadTlgRecords(log, 9, u"", 100), "");
  EXPECT_EQ(ReadTlgRecords(log, 0, u"", 100), "");
  EXPECT_EQ(ReadTlgRecords(log, 7, u"", 0), "");
  EXPECT_EQ(ReadTlgRecords(dir.path() / "missing.tlg", 7, u"", 100), "");
}

TEST(TlgRecord, MessagesOfTheRecordsReadBack) {
  testing::TempDir dir;
  const auto log = dir.path() / "m.tlg";
  std::vector<std::vector<uint8_t>> records = {
      MakeTlgRecord(Head(5), u"bugreport", u"通知崩溃进程退出"),
      MakeTlgRecord(Head(5), u"bugreport", u""), MakeTlgRecord(Head(5), u"other", u"abc")};
  ASSERT_TRUE(AppendTlgRecords(log, records));
  const std::vector<std::u16string> messages =
      TlgMessages(ReadTlgRecords(log, 5, u"bugreport", 10));
  // An empty message still counts as an entry, so the list stays in step with the records.
  EXPECT_EQ(messages, (std::vector<std::u16string>{u"通知崩溃进程退出", u""}));
  // A cut record ends the list.
  std::string raw = Raw(records);
  // One missing byte makes the last record shorter than its size field says; the two before it are
  // still returned.
  raw.resize(raw.size() - 1);
  EXPECT_EQ(TlgMessages(raw).size(), 2u);
}

TEST(TlgRecord, ALongMessageIsCutToARecordTheReaderTakes) {
  testing::TempDir dir;
  const auto log = dir.path() / "long.tlg";
  // 40000 units need 80000 bytes, more than the 16-bit offsets in the head can span. The text is
  // shortened to fit, and the lower bound checks that no more than needed is dropped.
  const std::vector<uint8_t> r = MakeTlgRecord(Head(3), u"bugreport", std::u16string(40000, u'x'));
  EXPECT_LE(r.size(), kTlgLargestRecord);
  EXPECT_GT(r.size(), kTlgLargestRecord - 200);
  const std::vector<uint8_t> after = MakeTlgRecord(Head(3), u"bugreport", u"after");
  // The second record shows that the size of the shortened one still leads to the record behind
  // it.
  ASSERT_TRUE(AppendTlgRecords(log, std::vector{r, after}));
  EXPECT_EQ(ReadTlgRecords(log, 3, u"", 10), Raw({r, after}));
}

TEST(TlgRecord, ReadingStopsAtAnImpossibleRecord) {
  const std::vector<uint8_t> good = MakeTlgRecord(Head(5), u"bugreport", u"good");
  // Both helpers damage one field of a copy and leave the rest valid, so each case fails for a
  // single reason.
  const auto with_size = [&](uint32_t size) {
    std::vector<uint8_t> r = good;
    std::memcpy(r.data(), &size, 4);
    return r;
  };
  const auto with_offset = [&](size_t field, uint16_t value) {
    std::vector<uint8_t> r = good;
    std::memcpy(r.data() + field, &value, 2);
    return r;
  };
  const uint16_t size = static_cast<uint16_t>(good.size());
  struct Case {
    const char* name;
    std::vector<uint8_t> bad;
  };
  // `good` has 208 bytes, so three of them make 624 and the size 625 reaches one byte past the
  // file. A text offset has to lie below the record size, because at least a terminator must
  // follow it.
  const Case cases[] = {
      {"size 4", with_size(4)},
      {"size 70000", with_size(70000)},
      {"size beyond the file", with_size(static_cast<uint32_t>(good.size() * 3 + 1))},
      {"size below the head", with_size(100)},
      {"module offset at the size", with_offset(58, size)},
      {"message offset at the size", with_offset(60, size)},
      {"function offset at the size", with_offset(56, size)},
      {"data offset past the size", with_offset(62, size + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const auto log = dir.path() / "bad.tlg";
    ASSERT_TRUE(AppendTlgRecords(log, std::vector{good, c.bad, good}));
    // The valid record behind the bad one is not returned: once a size or offset is wrong, the
    // reader does not search for a new start.
    EXPECT_EQ(ReadTlgRecords(log, 5, u"", 10), Raw({good}));
  }
  // The data offset may equal the size.
  testing::TempDir dir;
  const auto log = dir.path() / "edge.tlg";
  // An end offset equal to the size only means that there is no padding, so this record and the
  // one after it are both read.
  const std::vector<uint8_t> edge = with_offset(62, size);
  ASSERT_TRUE(AppendTlgRecords(log, std::vector{edge, good}));
  EXPECT_EQ(ReadTlgRecords(log, 5, u"", 10), Raw({edge, good}));
}

TEST(TlgRecord, ATailReadFromInsideARecordStartsAtTheNextWholeOne) {
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < 40; ++i) {
    // The lengths vary from 0 to 89 units, so the boundaries are not evenly spaced and cannot be
    // found by a fixed step.
    records.push_back(MakeTlgRecord(Head(5), u"bugreport", std::u16string(i * 7 % 90, u'm')));
  }
  const std::string all = Raw(records);
  size_t boundary = 0;
  for (size_t r = 0; r < records.size(); ++r) {
    // Cut at the record's start and at every offset inside it: the tail begins at the next
    // record (at this one when the cut is its start).
    for (size_t cut = boundary; cut < boundary + records[r].size(); ++cut) {
      const std::string_view tail = TlgTailRecords(std::string_view(all).substr(cut));
      // A cut one byte into the first record gives up that record and leaves 39 of the 40. Inside
      // the last one nothing whole remains, and the tail is empty.
      const size_t next = cut == boundary ? boundary : boundary + records[r].size();
      ASSERT_EQ(tail.size(), all.size() - next) << "cut " << cut;
      if (next != all.size()) {
        EXPECT_EQ(TlgMessages(std::string(tail)).size(), records.size() - r - (cut != boundary));
      }
    }
    boundary += records[r].size();
  }
  // Bytes that hold no whole record to the end: nothing.
  EXPECT_TRUE(TlgTailRecords(std::string(kTlgHeadSize - 1, 'x')).empty());
  // A start only counts if the sizes from there lead exactly to the end. With the last byte
  // missing none do, although 39 whole records are present.
  EXPECT_TRUE(TlgTailRecords(all.substr(0, all.size() - 1)).empty());
  // Many records, each offset answered once: a tail of 16 MiB is read in one pass.
  std::string big;
  const std::vector<uint8_t> r = MakeTlgRecord(Head(5), u"m", u"x");
  while (big.size() < (16u << 20)) big.append(r.begin(), r.end());
  // The cut costs just the first record. At 188 bytes each there are about 89,000 of them, so
  // following the whole chain anew from every offset would take far too long.
  EXPECT_EQ(TlgTailRecords(std::string_view(big).substr(3)).size(), big.size() - r.size());
}

TEST(TlgRecord, RotationKeepsTwoGenerations) {
  testing::TempDir dir;
  const auto log = dir.path() / "crashdesk_64.tlg";
  const auto one = dir.path() / "crashdesk_64.tlg.1";
  const auto two = dir.path() / "crashdesk_64.tlg.2";

  // The fill is no valid record; for these checks only the file's size matters. The limit itself
  // is still allowed, one byte more is not.
  WriteFile(log, kTlgRotateSize, 'a');  // at the limit: kept
  RotateTlgLog(log);
  EXPECT_EQ(std::filesystem::file_size(log), kTlgRotateSize);
  EXPECT_FALSE(std::filesystem::exists(one));

  WriteFile(log, 6 << 20, 'a');
  RotateTlgLog(log);
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_EQ(std::filesystem::file_size(one), 6u << 20);
  EXPECT_FALSE(std::filesystem::exists(two));

  WriteFile(two, 10, 'c');
  WriteFile(log, kTlgRotateSize + 1, 'b');
  // The old `.1` has to move to `.2` before the log takes its name, or that generation would be
  // lost. The different sizes show which file ended up where.
  RotateTlgLog(log);
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_EQ(std::filesystem::file_size(one), kTlgRotateSize + 1);
  EXPECT_EQ(std::filesystem::file_size(two), 6u << 20);  // the old ".1"; the old ".2" is gone
  RotateTlgLog(log);                                     // no log: nothing happens
  // Without a log the older generations must stay where they are, or repeated calls would push
  // them out.
  EXPECT_TRUE(std::filesystem::exists(one));
}

}  // namespace
}  // namespace pavoke::reporter
