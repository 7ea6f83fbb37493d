/*
 * Checks how the contents of a dump are gathered before it is written, and how writing is retried.
 * Ranges and user streams are added to a DumpPreparation, which enforces its limits on entry and
 * then hands ranges out one by one or encodes them as a stream. The encoders are compared word by
 * word in both block layouts, where a word is 8 or 4 bytes. The retry loop runs against a scripted
 * writer, so no dump is made.
 */
#include "reporter/analysis/dump_preparation.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pavoke::reporter {
namespace {

// Starting from zero lets a 4-byte word fill the low half of the result, which gives its value on
// a little-endian machine. The index counts words of the layout, not bytes, and is not checked
// against the size.
uint64_t WordAt(const std::vector<uint8_t>& bytes, size_t index, BlockLayout layout) {
  uint64_t value = 0;
  std::memcpy(&value, bytes.data() + index * WordSize(layout), WordSize(layout));
  return value;
}

// Parameter 0 is the kind of access, 1 for a write, and parameter 1 the address touched. The count
// must cover both for the address to be used.
ExceptionFacts AccessViolation(uint64_t address) {
  ExceptionFacts e;
  e.code = 0xC0000005;
  e.parameter_count = 2;
  e.parameters[0] = 1;
  e.parameters[1] = address;
  return e;
}

TEST(DumpCallback, HandsOutTheRangeTableOnceAndStops) {
  DumpPreparation prep(BlockLayout::k64);
  // Two ranges come from this call: 512 bytes starting 0x100 below the instruction, so 0x401100
  // gives 0x401000, and 1024 bytes starting 0x200 below the faulting address, so 0x1000 gives
  // 0xE00. The range added by hand follows them.
  AddCrashRanges(prep, 0x401100, AccessViolation(0x1000));
  prep.AddMemoryRange(0xABC000, 0x40);
  std::vector<std::pair<uint64_t, uint32_t>> handed;
  uint64_t address = 0;
  uint32_t size = 0;
  while (prep.NextRange(&address, &size)) handed.emplace_back(address, size);
  const std::vector<std::pair<uint64_t, uint32_t>> want = {
      {0x401000, 512}, {0xE00, 1024}, {0xABC000, 0x40}};
  EXPECT_EQ(handed, want);
  // Once the table is used up the answer stays false until ResetNextRange goes back to the first
  // range.
  EXPECT_FALSE(prep.NextRange(&address, &size));
  prep.ResetNextRange();
  ASSERT_TRUE(prep.NextRange(&address, &size));
  EXPECT_EQ(address, 0x401000u);
}

TEST(DumpRanges, FaultRangeOnlyForAnAccessViolationThatDoesNotStartAtZero) {
  struct Case {
    ExceptionFacts exception;
    size_t ranges;
  } cases[] = {
      {AccessViolation(0x200), 1},  // would start at 0
      {AccessViolation(0x1000), 2},
      {AccessViolation(0x100), 2},  // wraps below 0: kept as the system would read it
      {ExceptionFacts{0x80000003, 0, 0, {}}, 1},
      {ExceptionFacts{0xC0000005, 0, 1, {0, 0x1000}}, 1},  // one parameter only
  };
  // One range means the instruction's alone. Address 0x200 less 0x200 starts at 0 and is left out,
  // while 0x100 less 0x200 wraps to a huge address and stays in.
  for (const Case& c : cases) {
    DumpPreparation prep(BlockLayout::k64);
    AddCrashRanges(prep, 0x5000, c.exception);
    EXPECT_EQ(prep.ranges().size(), c.ranges);
  }
  EXPECT_FALSE(TakesProgramRanges(kDumpTypeMini));
  EXPECT_TRUE(TakesProgramRanges(kDumpTypeMid));
  EXPECT_TRUE(TakesProgramRanges(kDumpTypeFull));
}

TEST(DumpRanges, TableIgnoresEmptyRangesAndStopsAtItsCapacity) {
  DumpPreparation prep(BlockLayout::k64);
  prep.AddMemoryRange(0x1000, 0);
  EXPECT_TRUE(prep.ranges().empty());
  // Three adds more than fit are dropped silently, and the ranges added first are the ones that
  // stay.
  for (size_t i = 0; i < kRangeTableCapacity + 3; ++i) prep.AddMemoryRange(0x1000 * (i + 1), 8);
  EXPECT_EQ(prep.ranges().size(), kRangeTableCapacity);
  const std::vector<uint8_t> stream = prep.RangeTableStream();
  // The stream is a count word followed by an address word and a size word for each range, hence 8
  // bytes plus 16 per range here. In the 32-bit layout below, one range takes 4 + 8 = 12 bytes.
  EXPECT_EQ(stream.size(), 8u + kRangeTableCapacity * 16);
  EXPECT_EQ(WordAt(stream, 0, BlockLayout::k64), kRangeTableCapacity);
  EXPECT_EQ(WordAt(stream, 1, BlockLayout::k64), 0x1000u);
  EXPECT_EQ(WordAt(stream, 2, BlockLayout::k64), 8u);

  DumpPreparation small(BlockLayout::k32);
  small.AddMemoryRange(0x12345678, 0x20);
  const std::vector<uint8_t> want = {1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0x20, 0, 0, 0};
  EXPECT_EQ(small.RangeTableStream(), want);
}

TEST(DumpUserStreams, RefuseLowTypesEmptyDataAndASecondStreamOfAType) {
  DumpPreparation prep(BlockLayout::k64);
  // 0xFFFF is the last stream type the minidump format reserves for itself.
  EXPECT_FALSE(prep.AddDumpUserStream(0xFFFF, {1}, false));
  EXPECT_FALSE(prep.AddDumpUserStream(kStreamGuiCounts, {}, false));
  EXPECT_TRUE(prep.AddDumpUserStream(kStreamGuiCounts, {1}, false));
  EXPECT_TRUE(prep.AddDumpUserStream(kStreamProcessSummary, {2}, false));
  EXPECT_FALSE(prep.AddDumpUserStream(kStreamGuiCounts, {3}, false));
  EXPECT_TRUE(prep.AddDumpUserStream(kStreamRangeTable, {4}, false));
  // With the last argument true, a stream of a type already present has its data replaced where it
  // stands: the count stays 3 and the GUI counts stay first.
  EXPECT_TRUE(prep.AddDumpUserStream(kStreamGuiCounts, {5}, true));
  ASSERT_EQ(prep.streams().size(), 3u);
  EXPECT_EQ(prep.streams()[0].type, kStreamGuiCounts);
  EXPECT_EQ(prep.streams()[0].data, std::vector<uint8_t>{5});
  EXPECT_EQ(prep.streams()[1].type, kStreamProcessSummary);
  EXPECT_EQ(prep.streams()[2].type, kStreamRangeTable);
}

TEST(DumpUserStreams, ProcessSummaryIs112BytesInOrderAnd56In32Bit) {
  ProcessSummary s;
  s.peak_working_set = 0x1001;
  s.working_set = 0x1002;
  s.private_pages = 0x1003;
  s.page_faults = 0x1004;
  s.peak_virtual_size = 0x1005;
  s.virtual_size = 0x1006;
  // Regions: state commit/reserve/free, type image/mapped/private.
  const MemoryRegion regions[] = {{0x10, 0x1000, 0x1000000},
                                  {0x20, 0x1000, 0x20000},
                                  {0x40, 0x2000, 0x40000},
                                  {0x300, 0x10000, 0},
                                  {0x100, 0x10000, 0}};
  // Each region counts once by state and, unless free, once by type. Commit is 0x10 + 0x20 = 0x30,
  // and the 0x40 region adds to both reserved and mapped. Free adds up to 0x400, and the last word
  // keeps the larger free region, 0x300, although a smaller one follows it.
  for (const MemoryRegion& r : regions) AddRegion(s, r);
  const std::vector<uint8_t> record = EncodeProcessSummary(s, BlockLayout::k64);
  // Fourteen words, the first being the record's own size in bytes: 14 * 8 = 112, or 14 * 4 = 56
  // in the 32-bit layout.
  ASSERT_EQ(record.size(), 112u);
  const uint64_t want[] = {112,  0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006,
                           0x30, 0x40,   0x400,  0x10,   0x40,   0x20,   0x300};
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(WordAt(record, i, BlockLayout::k64), want[i]) << i;
  const std::vector<uint8_t> small = EncodeProcessSummary(s, BlockLayout::k32);
  ASSERT_EQ(small.size(), 56u);
  EXPECT_EQ(WordAt(small, 0, BlockLayout::k32), 56u);
  EXPECT_EQ(WordAt(small, 13, BlockLayout::k32), 0x300u);
  const std::vector<uint8_t> gui = EncodeGuiCounts(7, 9, BlockLayout::k64);
  const std::vector<uint8_t> gui_want = {7, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(gui, gui_want);
}

TEST(DumpAttempts, RetryOnlyTheInvalidParameterAnswerAtMostFiveTimes) {
  struct Case {
    std::vector<uint32_t> errors;  // one per attempt; 0 succeeds
    bool ok;
    size_t attempts;
    std::vector<std::u16string> log;
  } cases[] = {
      {{0}, true, 1, {}},
      {{5}, false, 1, {u"MiniDumpWriteDump failed 1(00000005)"}},
      {{kDumpRetryError, 0}, true, 2, {u"MiniDumpWriteDump failed 1(80070057)"}},
      {{kDumpRetryError, 6},
       false,
       2,
       {u"MiniDumpWriteDump failed 1(80070057)", u"MiniDumpWriteDump failed 2(00000006)"}},
      {{kDumpRetryError, kDumpRetryError, kDumpRetryError, kDumpRetryError, kDumpRetryError, 0},
       false,
       5,
       {u"MiniDumpWriteDump failed 1(80070057)", u"MiniDumpWriteDump failed 2(80070057)",
        u"MiniDumpWriteDump failed 3(80070057)", u"MiniDumpWriteDump failed 4(80070057)",
        u"MiniDumpWriteDump failed 5(80070057)"}},
  };
  for (const Case& c : cases) {
    size_t attempts = 0;
    std::vector<std::u16string> log;
    // Every failed attempt logs one line, the final one included, numbered from 1 with the error
    // in eight hex digits. A success logs nothing.
    const bool ok = RunDumpAttempts(
        [&](uint32_t* error) {
          *error = c.errors[attempts++];
          return *error == 0;
        },
        [&](const std::u16string& line) { log.push_back(line); });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(log, c.log);
  }
}

}  // namespace
}  // namespace pavoke::reporter
