/*
 * Checks how the words of a reporter's command line become a crash record: scan `/buginfo`, attach
 * to the process, read the block from its memory, then read the optional `/extinfo` record through
 * the same process. Take runs that path against FakeProcess, whose mapped addresses play the
 * crashed process, and keeps the logged lines beside the result, so that a refusal can be told
 * apart by its message. Later tests call the remote string and pointer readers directly, which
 * needs Attach first. The last two check the log's file name and the logging switches.
 */
#include "reporter/core/intake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/crash/block/crash_block.h"
#include "app/crash/block/reporter_command.h"
#include "reporter/core/logger_options.h"

namespace pavoke::reporter {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A crashed process made of readable regions; everything else fails to read.
class FakeProcess : public CrashedProcess {
 public:
  // Regions are keyed by their start, so mapping the same address again replaces the earlier
  // bytes.
  void Map(uint64_t address, std::vector<uint8_t> bytes) { regions_[address] = std::move(bytes); }
  // Copies exactly the units of `text` and adds no terminator; a test that wants one has to
  // include it in the text.
  void MapText(uint64_t address, std::u16string_view text) {
    std::vector<uint8_t> bytes(text.size() * 2);
    std::memcpy(bytes.data(), text.data(), bytes.size());
    Map(address, std::move(bytes));
  }

  // `size` bytes of `byte`, made up as they are read.
  void MapFill(uint64_t address, uint64_t size, uint8_t byte) { fills_[address] = {size, byte}; }

  // A non-zero handle in `info` is taken as it is. With zero, attaching depends on `can_open_` and
  // yields the made-up handle 0x444, or 0 when it fails.
  bool Attach(const BugInfo& info) override {
    attached_ = info.process != 0 || can_open_;
    handle_ = info.process != 0 ? info.process : (can_open_ ? 0x444 : 0);
    return attached_;
  }
  // Answers from one range per call: a read that runs over the end of its range comes back short,
  // even if another range starts right there. Asking for 8 bytes 4 before the end gives 4. Regions
  // are searched before fills, so they win where both cover an address.
  size_t Read(uint64_t address, void* out, size_t size) override {
    // Counted before any check, so that failed reads also show up in the tests that limit or
    // forbid reading.
    ++reads_;
    if (!attached_) return 0;
    for (const auto& [base, bytes] : regions_) {
      if (address >= base && address < base + bytes.size()) {
        const size_t n = std::min<size_t>(size, base + bytes.size() - address);
        std::memcpy(out, bytes.data() + (address - base), n);
        return n;
      }
    }
    for (const auto& [base, fill] : fills_) {
      if (address >= base && address < base + fill.first) {
        const size_t n = std::min<uint64_t>(size, base + fill.first - address);
        std::memset(out, fill.second, n);
        return n;
      }
    }
    return 0;
  }
  // A fixed code, so that the log line of an unreadable ext-info record can be compared with
  // `err=299`.
  uint32_t LastError() override { return 299; }
  uint64_t Handle() override { return handle_; }

  bool can_open_ = true;
  int reads_ = 0;

 private:
  std::map<uint64_t, std::vector<uint8_t>> regions_;
  std::map<uint64_t, std::pair<uint64_t, uint8_t>> fills_;
  bool attached_ = false;
  uint64_t handle_ = 0;
};

constexpr uint64_t kBlockAt = 0x10000;

std::vector<uint8_t> Block(uint64_t extended_text = 0) {
  const app::CrashBlockStrings strings{u"PavokeTool", u"Tolmak", u"", u"", u"C:\\p.exe"};
  // The strings have 10, 6, 0, 0 and 8 units. With a terminator each they take 29 units, or 58
  // bytes, and after the 2464-byte struct that makes 2522, the SizeValue expected in the log
  // further down.
  std::vector<uint8_t> bytes(app::CrashBlockSize(strings), 0);
  auto* block = reinterpret_cast<app::CrashReportBlock*>(bytes.data());
  app::WriteCrashBlockStrings(block, strings);
  // An address in the crashed process, not an offset into these bytes: the text itself has to be
  // mapped separately.
  block->ExtendedTextAddress = extended_text;
  return bytes;
}

// The command line as the crash client writes it, split as the run time splits it.
std::vector<std::u16string> ClientArguments(uint64_t process, uint64_t ext_info) {
  char16_t line[512];
  const int32_t n = app::FormatReporterCommandLine(
      line, 512, u"C:\\bin\\crashdesk_64.exe", reinterpret_cast<void*>(0x1C),
      reinterpret_cast<void*>(process), reinterpret_cast<void*>(kBlockAt), 4242,
      reinterpret_cast<void*>(ext_info));
  EXPECT_GT(n, 0);
  std::vector<std::u16string> args;
  for (std::u16string& word : SplitLoggerWords(std::u16string_view(line, n))) {
    // Quotes only hold a word together on the command line; the argument list TakeCrash gets is
    // without them.
    std::erase(word, u'"');
    args.push_back(word);
  }
  return args;
}

struct IntakeRun {
  Intake intake;
  std::vector<std::u16string> log;
};

// The second argument stands for the raw command line and turns up in the message for a run
// without arguments. The layout is fixed to 64 bits, matching the block that Block builds.
IntakeRun Take(const std::vector<std::u16string>& args, FakeProcess& process) {
  IntakeRun run;
  run.intake = TakeCrash(args, u"line", process, BlockLayout::k64,
                         [&](const std::u16string& line) { run.log.push_back(line); });
  return run;
}

TEST(ReporterIntake, ScansTheFieldsAsTheRunTimeDoes) {
  EXPECT_EQ(ParseBugInfo(u"000000000000001C:0000000000000000:0000000000010000:4242")->block_address,
            0x10000u);
  // The first three fields are hexadecimal, with or without `0x`, and the last is decimal: `1c`
  // gives 28, but `17` stays 17 and is not 23. Blanks before a number and text after the last one
  // are accepted.
  const auto info = ParseBugInfo(u"1c:0x2A: ff:17 trailing");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->exit_event, 0x1Cu);
  EXPECT_EQ(info->process, 0x2Au);
  EXPECT_EQ(info->block_address, 0xFFu);
  EXPECT_EQ(info->process_id, 17u);
  // Besides missing fields, wrong separators and a non-hex digit, the list holds two overflows:
  // 4294967296 is one more than a 32-bit process id can hold, and seventeen hex digits do not fit
  // in 64 bits.
  for (std::u16string_view bad : {u"", u"1c:2a:ff", u"1c:2a:ff:", u"1c;2a;ff;17", u"g:1:1:1",
                                  u"1:1:1:4294967296", u"11111111111111111:1:1:1"}) {
    EXPECT_FALSE(ParseBugInfo(bad)) << std::string(bad.begin(), bad.end());
  }
  EXPECT_EQ(ParseExtInfo(u"00000000DEADBEEF"), 0xDEADBEEFu);
  EXPECT_FALSE(ParseExtInfo(u"x"));
}

TEST(ReporterIntake, TakesTheClientsCommandLine) {
  FakeProcess process;
  process.Map(kBlockAt, Block(0x30000));
  // The length is given because the literal holds a zero: 8 units, the terminator and 4 more make
  // 13. The units behind the terminator must not reach the extended text.
  process.MapText(0x30000, std::u16string(u"extended\0tail", 13));
  const IntakeRun run = Take(ClientArguments(0x2C, 0), process);
  ASSERT_TRUE(run.intake.bug_info_taken);
  EXPECT_EQ(run.intake.bug_info.exit_event, 0x1Cu);
  EXPECT_EQ(run.intake.bug_info.process, 0x2Cu);
  EXPECT_EQ(run.intake.bug_info.process_id, 4242u);
  ASSERT_TRUE(run.intake.block);
  EXPECT_EQ(run.intake.block->String(BlockString::kModulePath), u"C:\\p.exe");
  EXPECT_EQ(run.intake.block->extended_text(), u"extended");
  // The companion passes no ext-info record.
  EXPECT_FALSE(run.intake.ext_info);
  // The whole log is compared, in order, so an additional line on the normal path fails here. A
  // missing ext-info address is logged as a failure, yet the crash is still taken.
  EXPECT_THAT(run.log, ElementsAre(u"bReadBugReportInfoSizeSucc:1,pid:4242,addr:0000000000010000,"
                                   u"SizeValue:2522,SizeOfStruct:2464",
                                   u"Parse cmd line (ext info) failed, hProcess=000000000000002C, "
                                   u"CmdLine=0000000000000000"));
}

TEST(ReporterIntake, ArgumentsInTheirOrder) {
  // Three 32-bit fields, the first being the size of the whole record, then text: 12 + 8 = 20
  // bytes. Only 6 bytes of text are copied in; the last zero pair of the vector ends it.
  std::vector<uint8_t> ext(12 + 8, 0);
  const uint32_t ext_fields[] = {20, 5, 6};
  std::memcpy(ext.data(), ext_fields, 12);
  std::memcpy(ext.data() + 12, u"abc", 6);
  const std::u16string bug = u"/buginfo:1C:2C:10000:4242";
  struct Case {
    const char* name;
    std::vector<std::u16string> args;
    bool taken;
    bool ext;
    std::u16string log_line;  // one line the run logs
  };
  // Words are handled from left to right after the program name. An `/extinfo` ahead of `/buginfo`
  // finds no process to read from, hence handle 0 in its message, and is not tried again once the
  // process is known.
  const Case cases[] = {
      {"ext before buginfo",
       {u"r", u"/extinfo:50000", bug},
       true,
       false,
       u"Parse cmd line (ext info) failed, hProcess=0000000000000000, CmdLine=50000"},
      {"ext after buginfo",
       {u"r", bug, u"/extinfo:50000"},
       true,
       true,
       u"Ext1=5, Ext2=6, Ext3=abc"},
      {"ext address 0",
       {u"r", bug, u"/extinfo:0"},
       true,
       false,
       u"Parse cmd line (ext info) failed, hProcess=000000000000002C, CmdLine=0"},
      {"ext unreadable",
       {u"r", bug, u"/extinfo:60000"},
       true,
       false,
       u"Read InfoSize failed! hProcess=000000000000002C, err=299"},
      {"logger switches are invalid here",
       {u"r", u"/loglevel:5", bug, u"/12"},
       true,
       false,
       u"Invalid parameters: /12"},
      {"switch names are case-sensitive",
       {u"r", u"/BugInfo:1C:2C:10000:4242"},
       false,
       false,
       u"Invalid parameters: /BugInfo:1C:2C:10000:4242"},
      {"too few fields",
       {u"r", u"/buginfo:1C:2C:10000"},
       false,
       false,
       u"Parse cmd line (bug info) failed, CmdLine=1C:2C:10000"},
      {"a later failure keeps the first",
       {u"r", bug, u"/buginfo:1C:2C:90000:1"},
       true,
       false,
       u"Read process bug info size failed, CmdLine=1C:2C:90000:1"},
      {"no arguments",
       {u"r"},
       false,
       false,
       u"PaseCmdLine: parameter is null.__argc:1,cmdline:line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh process for each case, so that one attached earlier cannot hide a failure. Only
    // 0x10000 and 0x50000 are mapped, which leaves 0x60000 and 0x90000 unreadable.
    FakeProcess process;
    process.Map(kBlockAt, Block());
    process.Map(0x50000, ext);
    const IntakeRun run = Take(c.args, process);
    EXPECT_EQ(run.intake.bug_info_taken, c.taken);
    // The block goes with the bug info: a run has both or neither. In the case with two `/buginfo`
    // words the failed second one must not clear what the first gave.
    EXPECT_EQ(run.intake.block.has_value(), c.taken);
    EXPECT_EQ(run.intake.ext_info.has_value(), c.ext);
    EXPECT_THAT(run.log, Contains(c.log_line));
  }
  // Words the intake calls invalid still serve the logger, which parses the command line on its
  // own: `/loglevel:5` sets the level and `/12` leaves it alone.
  EXPECT_EQ(ParseLoggerOptions(u"r /loglevel:5 /12").level, 5);
}

TEST(ReporterIntake, RefusesABadBlock) {
  std::vector<uint8_t> small = Block();
  // One byte less than the fixed struct of 2464 bytes, so the size field alone is enough to refuse
  // the block.
  const uint32_t size2463 = 2463;
  std::memcpy(small.data(), &size2463, 4);
  std::vector<uint8_t> offset_at_end = Block();
  // An offset equal to the size, here 2522, points just past the last byte; the largest offset
  // inside the block would be 2521.
  const uint64_t end = offset_at_end.size();
  std::memcpy(offset_at_end.data() + 2120, &end, 8);
  std::vector<uint8_t> truncated = Block();
  truncated.resize(truncated.size() - 1);  // the size field says one byte more
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    std::u16string log_line;
  };
  // The message shows how far the read got: a size below the struct fails at the size step, while
  // a wrong offset or a short copy passes that step and fails at the strings.
  const Case cases[] = {
      {"size 2463", small, u"Read process bug info size failed, CmdLine=1C:2C:10000:4242"},
      {"offset equal to size", offset_at_end,
       u"Read process bug info string failed, CmdLine=1C:2C:10000:4242"},
      {"short read", truncated, u"Read process bug info string failed, CmdLine=1C:2C:10000:4242"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProcess process;
    process.Map(kBlockAt, c.block);
    const IntakeRun run = Take({u"r", u"/buginfo:1C:2C:10000:4242"}, process);
    EXPECT_FALSE(run.intake.bug_info_taken);
    EXPECT_FALSE(run.intake.block);
    EXPECT_THAT(run.log, Contains(c.log_line));
  }
}

TEST(ReporterIntake, AWildBlockSizeIsRefusedBeforeAnythingIsCopied) {
  // The first size is just over the limit, the second close to the top of 32 bits, where adding to
  // it or rounding it up could wrap around to a small number.
  for (uint32_t size : {kCrashBlockSizeLimit + 1, 0xFFFFFFF0u}) {
    FakeProcess process;
    std::vector<uint8_t> block = Block();
    std::memcpy(block.data(), &size, 4);
    process.Map(kBlockAt, block);
    // Readable memory follows the block for 4 GiB, so a refusal has to come from checking the size
    // and not from a read that happened to fail.
    process.MapFill(kBlockAt + block.size(), 0x100000000ull, 'x');
    const IntakeRun run = Take({u"r", u"/buginfo:1C:2C:10000:4242"}, process);
    EXPECT_FALSE(run.intake.block);
    EXPECT_THAT(run.log, Contains(u"Read process bug info size failed, CmdLine=1C:2C:10000:4242"));
    EXPECT_EQ(process.reads_, 1);  // the size field alone
  }
}

TEST(ReporterIntake, AnUnterminatedExtendedTextIsCutWithALogLine) {
  FakeProcess process;
  process.Map(kBlockAt, Block(0x1000000));
  process.MapFill(0x1000000, 512ull << 20, 'x');  // 512 MiB of U+7878 units, unterminated
  const IntakeRun run = Take({u"r", u"/buginfo:1C:2C:10000:4242"}, process);
  ASSERT_TRUE(run.intake.block);
  EXPECT_EQ(run.intake.block->extended_text(), std::u16string(kExtendedTextUnits, u'\x7878'));
  EXPECT_THAT(run.log, Contains(u"extended text cut to its first 32768 characters"));
  // 32768 units are 64 KiB, or 16 pages of 4 KiB. The bound leaves room for the block's own reads,
  // but walking all 512 MiB by page would take 131072.
  EXPECT_LT(process.reads_, 100);
}

TEST(ReporterIntake, OpensByIdWhenNoHandleCame) {
  FakeProcess process;
  process.Map(kBlockAt, Block());
  // With a zero handle in the second field the process has to be opened by its id, which the fake
  // permits until `can_open_` is cleared.
  EXPECT_TRUE(Take({u"r", u"/buginfo:1C:0:10000:4242"}, process).intake.bug_info_taken);
  process.can_open_ = false;
  const IntakeRun run = Take({u"r", u"/buginfo:1C:0:10000:4242"}, process);
  EXPECT_FALSE(run.intake.bug_info_taken);
  // Opening comes before any reading, so its failure is the first line logged.
  EXPECT_EQ(run.log.front(), u"open process handle failed, cmd line=1C:0:10000:4242");
}

TEST(ReadRemoteString, ReadsPageByPageToTheTerminatorOrTheEnd) {
  FakeProcess process;
  BugInfo info;
  info.process = 1;
  // The fake reads nothing until it is attached; a non-zero handle is enough for that.
  process.Attach(info);
  // Starts 6 bytes before a page boundary and runs over three pages.
  std::u16string long_text(5000, u'q');
  // 5001 units are 10002 bytes: 6 up to the boundary, then 4096, 4096 and 1804. The pieces have to
  // join without losing or repeating a unit.
  process.MapText(0x20000 - 6, long_text + u'\0');
  EXPECT_EQ(ReadRemoteString(process, 0x20000 - 6), long_text);
  // No terminator before the readable memory ends: what was read.
  process.MapText(0x40000 - 10, u"abcde");
  EXPECT_EQ(ReadRemoteString(process, 0x40000 - 10), u"abcde");
  // A zero byte pair at an odd offset is not a terminator.
  const std::vector<uint8_t> odd = {'a', 0x00, 0x00, 'b', 0x00, 0x00};
  process.Map(0x60000, odd);
  EXPECT_EQ(ReadRemoteString(process, 0x60000), u"a\x6200");
  process.reads_ = 0;
  // A null address gives an empty text without touching the process.
  EXPECT_EQ(ReadRemoteString(process, 0), u"");
  EXPECT_EQ(process.reads_, 0);
  // Kept to a number of units: cut only when the text goes on beyond them.
  struct Case {
    size_t max_units;
    size_t units;
    bool cut;
  } cases[] = {{4096, 4096, true}, {4999, 4999, true}, {5000, 5000, false}, {0, 0, true}};
  for (const Case& c : cases) {
    // Preset to the opposite of what is expected, so the check fails if the function leaves the
    // flag unwritten. A limit of 5000 equals the text's length: the terminator comes next and
    // nothing is cut.
    bool cut = !c.cut;
    EXPECT_EQ(ReadRemoteString(process, 0x20000 - 6, c.max_units, &cut),
              long_text.substr(0, c.units));
    EXPECT_EQ(cut, c.cut) << c.max_units;
  }
  bool cut = true;
  // The limit is reached just where readable memory ends. With no further unit to be found, this
  // does not count as a cut.
  EXPECT_EQ(ReadRemoteString(process, 0x40000 - 10, 5, &cut), u"abcde");
  EXPECT_FALSE(cut);
}

TEST(ReadRemotePointer, ReadsAWordOfTheLayoutOrGivesZero) {
  FakeProcess process;
  BugInfo info;
  info.process = 1;
  process.Attach(info);
  // Words are little-endian: offset 4 in the 32-bit layout takes 55 66 77 88 and gives 0x88776655.
  process.Map(0x7000, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC});
  EXPECT_EQ(ReadRemotePointer(process, 0x7000, 0, BlockLayout::k64), 0x8877665544332211u);
  EXPECT_EQ(ReadRemotePointer(process, 0x7000, 4, BlockLayout::k32), 0x88776655u);
  // Chained: a word read is the base of the next read.
  process.Map(0x9000, {0x00, 0x70, 0, 0, 0, 0, 0, 0});
  // The inner read gives 0x7000, and offset 8 from there takes 99 AA BB CC. As an unreadable word
  // gives zero and a zero base is not read, a broken chain ends in zero too.
  EXPECT_EQ(ReadRemotePointer(process, ReadRemotePointer(process, 0x9000, 0, BlockLayout::k64), 8,
                              BlockLayout::k32),
            0xCCBBAA99u);
  // Short at the end of the readable bytes, unreadable, or no base.
  EXPECT_EQ(ReadRemotePointer(process, 0x7000, 8, BlockLayout::k64), 0u);
  EXPECT_EQ(ReadRemotePointer(process, 0x8000, 0, BlockLayout::k64), 0u);
  process.reads_ = 0;
  // Base plus offset would land on mapped bytes here, so the zero must come from testing the base
  // alone.
  EXPECT_EQ(ReadRemotePointer(process, 0, 0x7000, BlockLayout::k64), 0u);
  EXPECT_EQ(process.reads_, 0);
}

TEST(LoggerOptions, TheLogIsNamedAfterTheExecutable) {
  // Only the last extension goes, so `crash.desk.exe` keeps its inner dot. When nothing is left of
  // the name, `log` takes its place. Both kinds of slash end the folder part.
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"C:\\bin\\crashdesk_64.exe", u"crashdesk_64.tlg"},
      {u"C:\\bin\\crash.desk.exe", u"crash.desk.tlg"},
      {u"C:\\bin\\.exe", u"log.tlg"},
      {u"C:\\bin\\", u"log.tlg"},
      {u"Z:/tmp/tool", u"tool.tlg"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(TlgFileName(path), name);
}

TEST(LoggerOptions, ReadsTheLoggingSwitches) {
  struct Case {
    std::u16string_view line;
    int level;
    uint32_t limit;
    bool buffered;
  };
  // Without switches the level is 2 and the queue limit 1000. The short form takes a single digit,
  // so `/12` changes nothing, and a quoted `/4 x` is one word that is no switch. Limits of 0 and 1
  // turn buffering off, since no line would wait for another.
  const Case cases[] = {
      {u"r.exe", 2, 1000, true},
      {u"r.exe /0", 0, 1000, true},
      {u"r.exe /1", 1, 1000, true},
      {u"r.exe /loglevel:5", 5, 1000, true},
      {u"r.exe /12", 2, 1000, true},
      {u"/5", 2, 1000, true},  // the program path is not a switch
      {u"\"C:\\a b\\r.exe\" /3", 3, 1000, true},
      {u"r.exe \"/4 x\"", 2, 1000, true},
      {u"r.exe\t/logbuf:1", 2, 1, false},
      {u"r.exe /logbuf:0", 2, 0, false},
      {u"r.exe /logbuf:50", 2, 50, true},
      {u"r.exe /loglevel:-1", -1, 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
    const LoggerOptions o = ParseLoggerOptions(c.line);
    EXPECT_EQ(o.level, c.level);
    EXPECT_EQ(o.queue_limit, c.limit);
    EXPECT_EQ(o.buffered, c.buffered);
  }
}

}  // namespace
}  // namespace pavoke::reporter
