/*
 * Checks everything the reporter reads out of a crashed process: the loader's module lists, the
 * program's own memory ranges, the registers with the memory around them, and the exception
 * pointers. Each case builds the process's structures byte by byte in a FakeProcess, at the
 * offsets of the layout under test, and then damages them by cutting, looping or emptying a
 * region. The readers must always come to an end, must treat a short read as a failed one, and
 * must report through the log and the end code how a walk stopped.
 */
#include "reporter/analysis/process_memory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/crash/block/crash_block.h"
#include "reporter/analysis/tests/fake_process.h"
#include "reporter/common/local_drive.h"

namespace pavoke::reporter {
namespace {

using ::testing::HasSubstr;

// In x64 the loader data pointer sits at 0x18 of the PEB, and the head of the load-order list at
// 0x10 of the loader data. A walk is complete when a link leads back to kHead.
constexpr uint64_t kPeb = 0x7000;
constexpr uint64_t kLdr = 0x8000;
constexpr uint64_t kHead = kLdr + 0x10;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// An x64 loader entry at `at` with its names behind it.
void MapEntry(FakeProcess& p, uint64_t at, uint64_t next, uint64_t base, uint32_t size,
              std::u16string_view full, std::u16string_view name) {
  // The full name goes 0x100 behind the entry and the base name 0x400 behind it, so a full name of
  // more than 384 units would run into the base name's region.
  std::vector<uint8_t> entry(0x68, 0);
  // The type of the value decides how many bytes are written, so the casts and typed literals at
  // the calls are part of the layout.
  auto put = [&](size_t off, auto v) { std::memcpy(entry.data() + off, &v, sizeof v); };
  put(0x00, next);
  put(0x30, base);
  put(0x40, size);
  // The loader states name lengths in bytes, two per UTF-16 unit.
  put(0x48, static_cast<uint16_t>(full.size() * 2));
  put(0x50, at + 0x100);
  put(0x58, static_cast<uint16_t>(name.size() * 2));
  put(0x60, at + 0x400);
  p.Map(at, entry);
  p.MapText(at + 0x100, full);
  p.MapText(at + 0x400, name);
}

// Links the PEB to the loader data and the list head to the first entry. The entries themselves
// are mapped apart, and the last must point to kHead for the list to be whole.
void MapList(FakeProcess& p, uint64_t first) {
  p.Put<uint64_t>(kPeb + 0x18, kLdr);
  p.Put<uint64_t>(kHead, first);
}

TEST(LoaderModules, WalksTheListInLoadOrderAndLeavesOutUnreadableEntries) {
  FakeProcess p;
  MapList(p, 0x10000);
  MapEntry(p, 0x10000, 0x20000, 0x400000, 0x3000, u"C:\\app\\crasher.exe", u"crasher.exe");
  MapEntry(p, 0x20000, 0x30000, 0x7FF800000000, 0x1F0000, u"C:\\windows\\system32\\ntdll.dll",
           u"ntdll.dll");
  // Its full name points nowhere: left out, the walk goes on.
  MapEntry(p, 0x30000, 0x40000, 0x1000000, 0x1000, u"C:\\gone.dll", u"gone.dll");
  // This has to come after MapEntry, which maps the name at the same address: the empty region
  // replaces it, so reading the name returns 0 bytes.
  p.Map(0x30100, {});
  MapEntry(p, 0x40000, kHead, 0x2000000, 0x2000, u"C:\\last.dll", u"last.dll");
  std::vector<std::u16string> log;
  // Preset to an answer the walk must not give, so the check below proves that the value was
  // written.
  LoaderListEnd end = LoaderListEnd::kLoop;
  const auto modules = ReadLoaderModules(
      p, kPeb, BlockLayout::k64, [&](const std::u16string& l) { log.push_back(l); }, &end);
  EXPECT_EQ(end, LoaderListEnd::kHead);
  ASSERT_EQ(modules.size(), 3u);
  EXPECT_EQ(modules[0].full_path, u"C:\\app\\crasher.exe");
  EXPECT_EQ(modules[0].base_name, u"crasher.exe");
  EXPECT_EQ(modules[0].base, 0x400000u);
  EXPECT_EQ(modules[0].size, 0x3000u);
  EXPECT_EQ(modules[1].base, 0x7FF800000000u);
  EXPECT_EQ(modules[2].base_name, u"last.dll");
  // Leaving out an entry whose name can't be read is not logged.
  EXPECT_TRUE(log.empty());
}

TEST(LoaderModules, ALoopOrAnEndlessListEndsTheWalkWithALogLine) {
  {
    FakeProcess p;
    MapList(p, 0x10000);
    MapEntry(p, 0x10000, 0x20000, 0x1000, 0x10, u"C:\\a.dll", u"a.dll");
    MapEntry(p, 0x20000, 0x10000, 0x2000, 0x10, u"C:\\b.dll", u"b.dll");  // back to a
    std::vector<std::u16string> log;
    LoaderListEnd end = LoaderListEnd::kHead;
    const auto modules = ReadLoaderModules(
        p, kPeb, BlockLayout::k64, [&](const std::u16string& l) { log.push_back(l); }, &end);
    EXPECT_EQ(end, LoaderListEnd::kLoop);
    // Each entry of the loop is returned once; the link back to the first ends the walk.
    EXPECT_EQ(modules.size(), 2u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(Narrow(log[0]), HasSubstr("loops"));
  }
  {
    FakeProcess p;
    MapList(p, 0x100000);
    const uint64_t stride = 0x1000;
    // Ten entries more than the limit, all readable, so the limit is what ends the walk and not a
    // failed read. They share one base address, which shows that equal bases are not merged.
    for (uint64_t i = 0; i < kLoaderEntryLimit + 10; ++i) {
      const uint64_t at = 0x100000 + i * stride;
      MapEntry(p, at, at + stride, 0x1000, 0x10, u"C:\\m.dll", u"m.dll");
    }
    std::vector<std::u16string> log;
    LoaderListEnd end = LoaderListEnd::kHead;
    const auto modules = ReadLoaderModules(
        p, kPeb, BlockLayout::k64, [&](const std::u16string& l) { log.push_back(l); }, &end);
    EXPECT_EQ(end, LoaderListEnd::kTooLong);
    EXPECT_EQ(modules.size(), kLoaderEntryLimit);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(Narrow(log[0]), HasSubstr("4096"));
  }
}

// Counts the bytes each read returned.
class CountingProcess : public FakeProcess {
 public:
  // Counts what was delivered and not what was asked for, so a failed read adds nothing. The tests
  // use the sum to prove that a reader bounds its work, not just its result.
  size_t Read(uint64_t address, void* out, size_t size) override {
    const size_t n = FakeProcess::Read(address, out, size);
    bytes += n;
    return n;
  }
  uint64_t bytes = 0;
};

// An x64 entry at `at` whose names lie elsewhere (`full_at`, `name_at`).
void MapEntryNaming(FakeProcess& p, uint64_t at, uint64_t next, uint64_t full_at, size_t full_units,
                    uint64_t name_at, size_t name_units) {
  // Here the stated lengths are independent of the text mapped, and many entries can name the same
  // text, which keeps thousands of long names cheap to set up.
  std::vector<uint8_t> entry(0x68, 0);
  auto put = [&](size_t off, auto v) { std::memcpy(entry.data() + off, &v, sizeof v); };
  put(0x00, next);
  // Adding the entry's address gives each module a base of its own.
  put(0x30, uint64_t{0x400000} + at);
  put(0x40, uint32_t{0x1000});
  put(0x48, static_cast<uint16_t>(full_units * 2));
  put(0x50, full_at);
  put(0x58, static_cast<uint16_t>(name_units * 2));
  put(0x60, name_at);
  p.Map(at, entry);
}

TEST(LoaderModules, NamesAreCutAtTheirLengthAndMarkedSoThatNoneIsOpened) {
  // 32,003 units make 64,006 bytes, which still fits the entry's 16-bit length field.
  const std::u16string path = u"C:\\" + std::u16string(32000, u'p');
  // The lengths are one below, at and one above the limit of 1024 units, and the whole path.
  // Exactly 1024 is still kept uncut and unmarked.
  for (size_t units : {kLoaderNameUnits - 1, kLoaderNameUnits, kLoaderNameUnits + 1, path.size()}) {
    SCOPED_TRACE(units);
    CountingProcess p;
    MapList(p, 0x10000);
    p.MapText(0x100000, path);
    p.MapText(0x200000, u"p.dll");
    MapEntryNaming(p, 0x10000, kHead, 0x100000, units, 0x200000, 5);
    std::vector<std::u16string> log;
    LoaderListEnd end = LoaderListEnd::kLoop;
    const auto modules = ReadLoaderModules(
        p, kPeb, BlockLayout::k64, [&](const std::u16string& l) { log.push_back(l); }, &end);
    EXPECT_EQ(end, LoaderListEnd::kHead);
    ASSERT_EQ(modules.size(), 1u);
    const bool cut = units > kLoaderNameUnits;
    EXPECT_EQ(modules[0].full_path,
              path.substr(0, std::min(units, kLoaderNameUnits)) + (cut ? kCutNameMark : u""));
    // The mark holds characters that IsDriveLetterPath refuses, so a shortened path can't be taken
    // for the path of some other file.
    EXPECT_EQ(IsDriveLetterPath(modules[0].full_path), !cut);
    // Only what is kept is read.
    EXPECT_LE(p.bytes, 2 * kLoaderNameUnits + 0x200);
    if (cut) {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(Narrow(log[0]), "1 module names cut at 1024 units");
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
}

// Below the limit of 4096 entries, so a walk that stops early was stopped by the byte budget.
constexpr size_t kLongNameEntries = 4000;

// kLongNameEntries loader entries, each naming one 32,000-unit path.
void MapLongNames(FakeProcess& p) {
  MapList(p, 0x10000);
  p.MapText(0x10000000, u"C:\\" + std::u16string(32000, u'p'));
  p.MapText(0x20000000, u"p.dll");
  for (size_t i = 0; i < kLongNameEntries; ++i) {
    const uint64_t at = 0x10000 + i * 0x100;
    // Entries lie 0x100 apart, enough for their 0x68 bytes, and the last one closes the list at
    // kHead.
    MapEntryNaming(p, at, i + 1 < kLongNameEntries ? at + 0x100 : kHead, 0x10000000, 32003,
                   0x20000000, 5);
  }
}

TEST(LoaderModules, ThousandsOfLongNamesEndTheWalkAtItsByteBudget) {
  // 4,000 entries each naming one 32,000-unit path: a walk reading them whole would read 256 MB.
  CountingProcess p;
  MapLongNames(p);
  std::vector<std::u16string> log;
  LoaderListEnd end = LoaderListEnd::kHead;
  const auto modules = ReadLoaderModules(
      p, kPeb, BlockLayout::k64, [&](const std::u16string& l) { log.push_back(l); }, &end);
  // The byte budget ends a walk with the same code as the entry limit; only the log line tells
  // them apart.
  EXPECT_EQ(end, LoaderListEnd::kTooLong);
  const size_t per_entry = 2 * kLoaderNameUnits + 2 * 5;  // the full name kept, the base name
  // An entry costs 2 * 1024 + 10 = 2058 bytes of names, so 4194304 bytes hold 2038 entries, with
  // 100 bytes left over that no further entry fits into.
  EXPECT_EQ(modules.size(), kLoaderNameBytes / per_entry);
  EXPECT_LE(p.bytes, kLoaderNameBytes + kLongNameEntries * 0x100);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(Narrow(log[0]), "module names past 4194304 bytes, walk ended");
  EXPECT_EQ(Narrow(log[1]), std::to_string(modules.size()) + " module names cut at 1024 units");
}

TEST(LoaderModules, TheWalksOfOneReportShareOneByteBudget) {
  // The stack walk's and the crash text's walks of one list of long names: together they read
  // the budget once, the second only what the first left, however the budget stands.
  CountingProcess p;
  MapLongNames(p);
  const uint64_t per_entry = 2 * kLoaderNameUnits + 2 * 5;
  // A budget of three and a half entries gives the first walk 3 and the second none. One of 5000
  // entries gives the first walk the whole list of 4000 and leaves 1000 for the second.
  const struct {
    uint64_t budget;
    size_t first, second;
  } cases[] = {
      {kLoaderNameBytes, kLoaderNameBytes / per_entry, 0},
      {per_entry * 3 + per_entry / 2, 3, 0},
      {per_entry * 5000, kLongNameEntries, 1000},
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.budget);
    // The process is shared by all cases, so its counter has to start again for each one.
    p.bytes = 0;
    uint64_t left = c.budget;
    std::vector<std::u16string> log;
    const auto keep = [&](const std::u16string& l) { log.push_back(l); };
    EXPECT_EQ(ReadLoaderModules(p, kPeb, BlockLayout::k64, keep, nullptr, &left).size(), c.first);
    LoaderListEnd end = LoaderListEnd::kHead;
    EXPECT_EQ(ReadLoaderModules(p, kPeb, BlockLayout::k64, keep, &end, &left).size(), c.second);
    EXPECT_EQ(end, LoaderListEnd::kTooLong);
    // Only names that were kept are charged. With three and a half entries, 7203 bytes, the fourth
    // doesn't fit and costs nothing, so 7203 - 6174 = 1029 bytes remain.
    EXPECT_EQ(left, c.budget - (c.first + c.second) * per_entry);
    // Names read once for both walks, beside the entries.
    EXPECT_LE(p.bytes, c.budget + 2 * kLongNameEntries * 0x100);
    std::vector<std::string> lines;
    for (const std::u16string& l : log) lines.push_back(Narrow(l));
    // Both walks write to one log, so the line may come from either. In the case of 5000 entries
    // it is the second walk that runs out.
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("module names past ")));
  }
}

TEST(LoaderModules, EachOfTheThreeListsIsFollowedByItsLinksWithTheSameBounds) {
  // The load-order list whole; the memory-order list (two words on) loops; the
  // initialisation-order list (four words on) runs past the limit.
  FakeProcess p;
  MapList(p, 0x10000);
  MapEntry(p, 0x10000, 0x20000, 0x1000, 0x10, u"C:\\a.dll", u"a.dll");
  MapEntry(p, 0x20000, kHead, 0x2000, 0x10, u"C:\\b.dll", u"b.dll");
  const uint64_t memory_head = kHead + 0x10, init_head = kHead + 0x20;
  // Following links needs no entries behind them: each node here is a single mapped word holding
  // the next address.
  p.Put<uint64_t>(memory_head, 0x30010);
  p.Put<uint64_t>(0x30010, 0x30110);
  p.Put<uint64_t>(0x30110, 0x30010);
  p.Put<uint64_t>(init_head, 0x100000);
  // One node more than the limit is mapped, so the walk stops by its count while the next link
  // could still be read.
  for (uint64_t i = 0; i <= kLoaderEntryLimit; ++i)
    p.Put<uint64_t>(0x100000 + i * 16, 0x100000 + (i + 1) * 16);
  const struct {
    LoaderList list;
    LoaderListEnd end;
    size_t links;
  } cases[] = {
      {LoaderList::kLoadOrder, LoaderListEnd::kHead, 2},
      {LoaderList::kMemoryOrder, LoaderListEnd::kLoop, 2},
      {LoaderList::kInitializationOrder, LoaderListEnd::kTooLong, kLoaderEntryLimit},
  };
  for (const auto& c : cases) {
    size_t links = 0;
    EXPECT_EQ(WalkLoaderLinks(p, kPeb, BlockLayout::k64, c.list, &links), c.end);
    // The count takes each node once: two for the loop, and exactly the limit for the list that
    // runs on.
    EXPECT_EQ(links, c.links);
  }
  EXPECT_EQ(WalkLoaderLinks(p, 0, BlockLayout::k64, LoaderList::kLoadOrder),
            LoaderListEnd::kUnreadable);
}

TEST(LoaderModules, AnUnreachableListGivesNone) {
  FakeProcess p;
  const AnalysisLog ignore = [](const std::u16string&) {};
  // Three stages of an unreachable list follow: no PEB address, a PEB that can't be read, and
  // loader data whose list head can't be read.
  EXPECT_TRUE(ReadLoaderModules(p, 0, BlockLayout::k64, ignore).empty());
  EXPECT_TRUE(ReadLoaderModules(p, kPeb, BlockLayout::k64, ignore).empty());
  p.Put<uint64_t>(kPeb + 0x18, kLdr);  // the list head itself is unreadable
  EXPECT_TRUE(ReadLoaderModules(p, kPeb, BlockLayout::k64, ignore).empty());
  LoaderListEnd end = LoaderListEnd::kHead;
  EXPECT_TRUE(ReadLoaderModules(p, kPeb, BlockLayout::k64, ignore, &end).empty());
  // The module list is empty for an unreadable list and for one without entries alike, so a caller
  // that must tell them apart needs the end code.
  EXPECT_EQ(end, LoaderListEnd::kUnreadable);
  MapList(p, kHead);  // an empty list points to itself
  EXPECT_TRUE(ReadLoaderModules(p, kPeb, BlockLayout::k64, ignore, &end).empty());
  EXPECT_EQ(end, LoaderListEnd::kHead);
}

TEST(ProgramRanges, AreTakenOnlyWhenEveryEntryIsRead) {
  FakeProcess p;
  const uint64_t list = 0x9000;
  // The second word is the count, and address and size pairs follow from the third word on.
  std::vector<uint64_t> words = {1023, 2, 0xAAAA0000, 0x100, 0xBBBB0000, 0x40};
  std::vector<uint8_t> bytes(words.size() * 8);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  p.Map(list, bytes);
  const auto ranges = ReadProgramRanges(p, list, BlockLayout::k64);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[1].address, 0xBBBB0000u);
  EXPECT_EQ(ranges[1].size, 0x40u);

  // Byte 8 is the low byte of the count. Three pairs need six words where only four are mapped,
  // and the two good pairs are not returned either. Map takes its bytes by value, so each change
  // must be mapped again to be seen.
  bytes[8] = 3;  // counts one entry more than is there
  p.Map(list, bytes);
  EXPECT_TRUE(ReadProgramRanges(p, list, BlockLayout::k64).empty());
  bytes[8] = 0;
  p.Map(list, bytes);
  EXPECT_TRUE(ReadProgramRanges(p, list, BlockLayout::k64).empty());
  // Multiplying this count by the 16 bytes of a pair overflows 64 bits, so it has to be refused
  // before the product is used as a size.
  std::memset(bytes.data() + 8, 0xFF, 8);  // a count whose bytes would not fit memory
  p.Map(list, bytes);
  EXPECT_TRUE(ReadProgramRanges(p, list, BlockLayout::k64).empty());
  EXPECT_TRUE(ReadProgramRanges(p, 0, BlockLayout::k64).empty());
}

CrashBlockCopy Block(uint64_t teb, const std::u16string& extended) {
  const app::CrashBlockStrings strings{u"app", u"App", u"app.exe", u"", u"C:\\app\\app.exe"};
  std::vector<uint8_t> bytes(app::CrashBlockSize(strings), 0);
  auto* block = reinterpret_cast<app::CrashReportBlock*>(bytes.data());
  app::WriteCrashBlockStrings(block, strings);
  block->ProcessId = 0x1234;
  block->InitThreadId = 0x20;
  block->CrashThreadId = 0xABC;
  block->CrashThreadTeb = teb;
  // The context stores RCX and RDX before RBX, while the text prints RAX, RBX, RCX, RDX. A
  // distinct value for each register makes a swapped pair visible.
  const uint64_t regs[] = {0x1111, 0x3333, 0x4444, 0x2222, 0x5000, 0x6000, 0x7777, 0x8888};
  std::memcpy(block->Context + 0x78, regs, sizeof regs);  // RAX RCX RDX RBX RSP RBP RSI RDI
  const uint64_t rip = 0x401000;
  std::memcpy(block->Context + 0xF8, &rip, 8);
  auto copy = CrashBlockCopy::Take(BlockLayout::k64, bytes);
  // The extended text is set on the parsed copy and is not part of the block's bytes.
  copy->set_extended_text(extended);
  return *copy;
}

TEST(Registers, FormatsTheContextTheWordsAndTheIds) {
  FakeProcess p;
  // 64 bytes are the eight words printed at the instruction pointer, and the 136 bytes of the TEB
  // are 17 words. Bytes 0 to 7 print as 0706050403020100 because words are little-endian; for the
  // same reason the TEB's last byte, 0x99, leads its last word.
  std::vector<uint8_t> code(64);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i);
  p.Map(0x401000, code);
  std::vector<uint8_t> teb(136, 0);
  teb[0] = 0x11;
  teb[135] = 0x99;
  p.Map(0x3000, teb);
  const std::string text = Narrow(FormatRegisters(Block(0x3000, u"more"), p));
  EXPECT_EQ(text.rfind("Regs:\r\nRAX=0000000000001111, RBX=0000000000002222, "
                       "RCX=0000000000003333, RDX=0000000000004444\r\nRSI=0000000000007777, "
                       "RDI=0000000000008888, RBP=0000000000006000, ",
                       0),
            0u);
  EXPECT_THAT(text, HasSubstr("RSP=0000000000005000, RIP=0000000000401000\r\n\r\n"
                              "DWORD_PTRs at CS:EIP:\r\n0706050403020100 0F0E0D0C0B0A0908 "));
  EXPECT_THAT(text, HasSubstr("3F3E3D3C3B3A3938 \r\npid=00001234 init_tid=00000020 "
                              "crashtid=00000ABC\r\n\r\nDWORD_PTRs at teb:\r\n0000000000000011 "));
  EXPECT_THAT(text, HasSubstr("9900000000000000 \r\nExtended Info:\r\nmore\r\n"));
}

TEST(Registers, AShortReadIsAFailedRead) {
  FakeProcess p;
  // Both regions are one byte short. The whole words that could be read are not printed; the
  // failure text takes the place of the row.
  p.Map(0x401000, std::vector<uint8_t>(63));
  p.Map(0x3000, std::vector<uint8_t>(135));
  const std::string text = Narrow(FormatRegisters(Block(0x3000, u""), p));
  EXPECT_THAT(text, HasSubstr("CS:EIP:\r\n(failed to read)\r\npid="));
  EXPECT_THAT(text, HasSubstr("at teb:\r\n(failed to read)\r\n"));
  // An empty extended text leaves out its heading too.
  EXPECT_EQ(text.find("Extended"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(LoaderModules, X86EntriesAreReadAs72Bytes) {
  FakeProcess p;
  constexpr uint32_t peb = 0x7000, ldr = 0x8000, head = ldr + 0x0C;
  p.Put<uint32_t>(peb + 0x0C, ldr);
  p.Put<uint32_t>(head, 0x10000);
  // x86 loader entries: links, image base at 0x18, size at 0x20, the two names at 0x24, 0x2C.
  auto entry = [&](uint32_t at, uint32_t next, uint32_t base, std::u16string_view name,
                   size_t bytes) {
    // The size must be at least 0x34, since the last field written, the base name's pointer at
    // 0x30, ends there.
    std::vector<uint8_t> e(bytes, 0);
    auto put = [&](size_t off, auto v) { std::memcpy(e.data() + off, &v, sizeof v); };
    put(0x00, next);
    put(0x18, base);
    put(0x20, uint32_t{0x1000});
    put(0x24, static_cast<uint16_t>(name.size() * 2));
    put(0x28, at + 0x100);
    put(0x2C, static_cast<uint16_t>(name.size() * 2));
    put(0x30, at + 0x100);
    p.Map(at, e);
    p.MapText(at + 0x100, name);
  };
  entry(0x10000, 0x20000, 0x400000, u"a.exe", 72);
  // The next entry ends right after its names' records: a short read, so the walk ends there.
  entry(0x20000, head, 0x500000, u"b.dll", 0x34);
  const auto modules = ReadLoaderModules(p, peb, BlockLayout::k32, [](const std::u16string&) {});
  ASSERT_EQ(modules.size(), 1u);
  EXPECT_EQ(modules[0].base, 0x400000u);
  EXPECT_EQ(modules[0].size, 0x1000u);
  EXPECT_EQ(modules[0].full_path, u"a.exe");
  entry(0x20000, head, 0x500000, u"b.dll", 72);
  EXPECT_EQ(ReadLoaderModules(p, peb, BlockLayout::k32, [](const std::u16string&) {}).size(), 2u);
}

TEST(Registers, X86LayoutGivesEightWordsAtEipAndSeventeenOfTheTeb) {
  // The fixed part is 1801 bytes, and the ten after it hold five empty strings of one 2-byte
  // terminator each. Their offsets, from position 1492 on, are therefore 1801, 1803, 1805, 1807
  // and 1809, and the first word states the total of 1811.
  std::vector<uint8_t> bytes(1801 + 10, 0);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
  put(0, 1811);
  put(16, 0x1234);  // process id
  put(20, 0x20);
  put(24, 0xABC);
  put(32, 0x3000);  // TEB
  for (uint32_t i = 0; i < 5; ++i) put(1492 + 4 * i, 1801 + 2 * i);
  // Edi, Esi, Ebx, Edx, Ecx, Eax, Ebp, Eip at 0x9C..0xB8 of the context; Esp at 0xC4.
  const uint32_t regs[] = {0x8888, 0x7777, 0x2222, 0x4444, 0x3333, 0x1111, 0x6000, 0x401000};
  // The context starts at byte 128 of the block. Esp is written separately because it doesn't
  // follow Eip directly.
  std::memcpy(bytes.data() + 128 + 0x9C, regs, sizeof regs);
  put(128 + 0xC4, 0x5000);
  auto block = CrashBlockCopy::Take(BlockLayout::k32, bytes);
  ASSERT_TRUE(block);
  FakeProcess p;
  // The word counts are those of x64 with words half as wide: 8 * 4 = 32 bytes of code and 17 * 4
  // = 68 of the TEB.
  std::vector<uint8_t> code(32);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i);
  p.Map(0x401000, code);
  std::vector<uint8_t> teb(68, 0);
  teb[0] = 0x11;
  teb[67] = 0x99;
  p.Map(0x3000, teb);
  const std::string text = Narrow(FormatRegisters(*block, p));
  // The whole text is compared, so this also pins the order of the parts and the absence of the
  // extended section.
  EXPECT_EQ(text,
            "Regs:\r\nEAX=00001111, EBX=00002222, ECX=00003333, EDX=00004444\r\n"
            "ESI=00007777, EDI=00008888, EBP=00006000, ESP=00005000, EIP=00401000\r\n\r\n"
            "DWORD_PTRs at CS:EIP:\r\n03020100 07060504 0B0A0908 0F0E0D0C 13121110 17161514 "
            "1B1A1918 1F1E1D1C \r\npid=00001234 init_tid=00000020 crashtid=00000ABC\r\n\r\n"
            "DWORD_PTRs at teb:\r\n00000011 00000000 00000000 00000000 00000000 00000000 "
            "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 "
            "00000000 99000000 \r\n");
  // One byte short of 8 words at EIP, or of 17 words of the TEB: failed reads.
  p.Map(0x401000, std::vector<uint8_t>(31));
  p.Map(0x3000, std::vector<uint8_t>(67));
  const std::string short_text = Narrow(FormatRegisters(*block, p));
  EXPECT_THAT(short_text, HasSubstr("CS:EIP:\r\n(failed to read)\r\npid="));
  EXPECT_THAT(short_text, HasSubstr("at teb:\r\n(failed to read)\r\n"));
}

// A block in either layout whose exception pointers sit at 0x9000, with the record at 0xA000
// and the context at 0xB000 mapped to the byte as `damage` leaves them.
struct PointerCase {
  // Used only to label a failure, together with the layout.
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture; they receive the process
  // and layout as arguments.
  void (*damage)(FakeProcess& p, BlockLayout layout);
  bool readable;
};

void MapPointers(FakeProcess& p, BlockLayout layout, uint32_t count, size_t record_cut,
                 size_t context_cut) {
  const bool wide = layout == BlockLayout::k64;
  const size_t word = wide ? 8 : 4;
  // The record's pointer comes first and the context's second. Copying only the word size takes
  // the low bytes of each address, which is the whole address in the 32-bit layout.
  std::vector<uint8_t> pair(2 * word, 0);
  const uint64_t record = 0xA000, context = 0xB000;
  std::memcpy(pair.data(), &record, word);
  std::memcpy(pair.data() + word, &context, word);
  p.Map(0x9000, pair);
  std::vector<uint8_t> bytes((wide ? kExceptionRecordBytes64 : kExceptionRecordBytes32) -
                             record_cut);
  // The parameter count follows two 4-byte fields and two pointers: offset 24 in x64 and 16 in
  // x86. Cutting one byte off the end leaves it readable, so a cut record is refused for its
  // length and not for its count.
  std::memcpy(bytes.data() + 8 + 2 * word, &count, 4);
  p.Map(record, bytes);
  p.Map(context, std::vector<uint8_t>((wide ? kContextBytes64 : kContextBytes32) - context_cut));
}

CrashBlockCopy PointersBlock(BlockLayout layout, uint64_t pointers) {
  std::vector<uint8_t> bytes(FixedBlockSize(layout) + 16, 0);
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  std::memcpy(bytes.data(), &size, 4);
  const size_t word = WordSize(layout);
  // The five string offsets all point to the first byte after the fixed part, where the zeros read
  // as empty strings. This keeps the block acceptable to Take while the tests vary only the
  // exception pointers.
  for (BlockField f :
       {field::kAppNameOffset, field::kDisplayNameOffset, field::kRestartProgramOffset,
        field::kRestartCommandLineOffset, field::kModulePathOffset}) {
    const uint64_t offset = FixedBlockSize(layout);
    std::memcpy(bytes.data() + FieldOffset(f, layout), &offset, word);
  }
  std::memcpy(bytes.data() + FieldOffset(field::kExceptionPointers, layout), &pointers, word);
  return *CrashBlockCopy::Take(layout, bytes);
}

TEST(ExceptionPointers, AreHandedOnOnlyWhenThePairTheRecordAndTheContextReadWhole) {
  // A record has room for 15 parameters, so 15 passes and 16 is refused although every byte is
  // mapped.
  const PointerCase cases[] = {
      {"all there", [](FakeProcess& p, BlockLayout l) { MapPointers(p, l, 2, 0, 0); }, true},
      {"fifteen parameters", [](FakeProcess& p, BlockLayout l) { MapPointers(p, l, 15, 0, 0); },
       true},
      {"sixteen parameters", [](FakeProcess& p, BlockLayout l) { MapPointers(p, l, 16, 0, 0); },
       false},
      {"a count past any record",
       [](FakeProcess& p, BlockLayout l) { MapPointers(p, l, 0xFFFFFFFF, 0, 0); }, false},
      {"record one byte short", [](FakeProcess& p, BlockLayout l) { MapPointers(p, l, 2, 1, 0); },
       false},
      {"context one byte short", [](FakeProcess& p, BlockLayout l) { MapPointers(p, l, 2, 0, 1); },
       false},
      {"nothing mapped", [](FakeProcess&, BlockLayout) {}, false},
  };
  for (BlockLayout layout : {BlockLayout::k64, BlockLayout::k32}) {
    for (const PointerCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (layout == BlockLayout::k64 ? " x64" : " x86"));
      FakeProcess p;
      c.damage(p, layout);
      const CrashBlockCopy block = PointersBlock(layout, 0x9000);
      EXPECT_EQ(ExceptionPointersReadable(p, block), c.readable);
      // The note must agree with the check in every case: empty when the pointers are readable,
      // otherwise one line with the address padded to the layout's width.
      const std::string note = Narrow(UnreadablePointersNote(p, block));
      if (c.readable) {
        EXPECT_EQ(note, "");
      } else {
        EXPECT_EQ(note, std::string("ExceptionPointers=") +
                            (layout == BlockLayout::k64 ? "0000000000009000" : "00009000") +
                            " unreadable: the exception record and the registers are the crash "
                            "block's copy\r\n");
      }
    }
    FakeProcess p;
    MapPointers(p, layout, 2, 0, 0);
    // Zero is refused even with a complete set of structures mapped at 0x9000.
    EXPECT_FALSE(ExceptionPointersReadable(p, PointersBlock(layout, 0)));
  }
}

}  // namespace
}  // namespace pavoke::reporter
