/*
 * Runs the logger end to end and decodes the files it leaves, checking line order, crash recovery,
 * overflow notices and behaviour on errors. The Qlog tests go through the process-wide functions,
 * from qlog_open to qlog_close, while the QloggerAppender tests build their own object with a gate
 * and, where dates matter, a fake clock. Most close the logger before reading, so that buffered
 * lines are in the file. The log level, output hooks, time zone and write step hook are shared by
 * the whole process, so a test that redirects output must put the old hook back before its
 * appender is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "log/detail/appender.h"
#include "log/detail/write_steps.h"
#include "log/formatter.h"
#include "log/log_zlib_buffer.h"
#include "log/qlog.h"
#include "log/tests/capture.h"
#include "log/tests/fake_clock.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "tools/qlog_decode/qlog_decoder.h"

namespace kesk::qlog {
namespace {

namespace fs = std::filesystem;
using pavoke::qlog_decode::DecodeLog;
using pavoke::qlog_decode::DecodeResult;

LogConfig Config(const pavoke::testing::TempDir& dir, int32_t mode, int32_t compress_mode = 0) {
  LogConfig config;
  config.mode = mode;
  config.logdir = testing::LogPath(dir) + "/log";
  config.nameprefix = "QV_PAVOKE";
  config.pubkey = testing::DevPublicKey();
  config.compress_mode = compress_mode;
  return config;
}

// Every .qlog file of the folder, in name order, decoded as one.
DecodeResult DecodeFolder(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == ".qlog") files.push_back(e.path());
  }
  // Directory iteration has no set order. Dated names sort by day, so a test that runs past
  // midnight still gets its lines in the order they were written.
  std::sort(files.begin(), files.end());
  std::string bytes;
  for (const auto& f : files) bytes += pavoke::testing::ReadFile(f);
  return DecodeLog(bytes, testing::DevPrivateKey());
}

// Keeps the order of the file, so callers can use front, back and index to reason about sequence.
std::vector<std::string> LinesWith(const DecodeResult& result, const std::string& needle) {
  std::vector<std::string> out;
  for (const auto& line : result.Lines()) {
    if (line.find(needle) != std::string::npos) out.push_back(line);
  }
  return out;
}

// A text shorter than the prefix gives false: compare then works on the shorter piece, which is
// not equal.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Goes through logger_write, so the level set with logger_set_level applies and the line lands in
// whichever appender is open. The tag shows up in each line, which lets tests tell their own lines
// from the logger's.
void Log(int32_t level, const std::string& text) {
  LogEntryInfo info{};
  info.level = level;
  info.tag = "QV_PAVOKE_Test";
  info.filename = __FILE__;
  info.func_name = __PRETTY_FUNCTION__;
  info.line = __LINE__;
  log_gettimeofday(&info.timeval, nullptr);
  info.pid = info.tid = info.maintid = -1;
  logger_write(&info, text.c_str());
}

// The parameter is the compress_mode of the config, 0 or 1.
class QlogAsyncTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(QlogAsyncTest, LinesReachTheFileInOrderAndDecode) {
  pavoke::testing::TempDir dir;
  qlog_open(Config(dir, 0, GetParam()));
  // The loop uses levels 0 to 4, and all 300 lines are expected back, so the lowest threshold is
  // needed.
  logger_set_level(Verbose);
  std::vector<std::string> want;
  for (int i = 0; i < 300; ++i) {
    want.push_back("line " + std::to_string(i) + " " + std::string(i % 50, 'a' + i % 26));
    Log(i % 5, want.back());
    // A flush halfway makes the lines cross from one flushed part to the next, where order could
    // be lost.
    if (i == 150) qlog_flush();
  }
  qlog_close();
  const DecodeResult result = DecodeFolder(dir.path() / "log");
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  const auto lines = LinesWith(result, "[QV_PAVOKE_Test]");
  ASSERT_EQ(lines.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    // Only the end of the line is compared, because the header before it holds the time and other
    // values that change between runs. The leading "][" ties the text to the end of that header.
    const std::string tail = "][" + want[i];
    ASSERT_EQ(lines[i].substr(lines[i].size() - tail.size()), tail) << i;
  }
  // Each compressor marks its blocks with its own magic, so this shows that the configured one
  // really ran and not just that the text could be decoded.
  const uint8_t magic = GetParam() == 1 ? 12 : 7;
  EXPECT_TRUE(std::any_of(result.blocks.begin(), result.blocks.end(),
                          [&](const auto& b) { return b.magic == magic; }));
  // Open lines first, the close line last.
  const auto all = result.Lines();
  ASSERT_GE(all.size(), 10u);
  EXPECT_TRUE(StartsWith(all[0], "^^^^^^^^^^")) << all[0];
  EXPECT_TRUE(StartsWith(all[1], "get mmap time: ")) << all[1];
  EXPECT_EQ(all[2], "source url:");
  EXPECT_EQ(all[7], "log appender mode:0, use mmap:1");
  EXPECT_TRUE(StartsWith(all[8], "log dir space info, capacity:")) << all[8];
  EXPECT_TRUE(StartsWith(all.back(), "$$$$$$$$$$")) << all.back();
  // Closing zeroed the crash buffer.
  const std::string mmap = pavoke::testing::ReadFile(dir.path() / "log/QV_PAVOKE.mmap3");
  // The file stays after closing, at full size and all zero, so the next start finds no block to
  // salvage.
  EXPECT_EQ(mmap.size(), QloggerAppender::kCrashMemorySize);
  EXPECT_TRUE(std::all_of(mmap.begin(), mmap.end(), [](char c) { return c == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Compressors, QlogAsyncTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? "Zstd" : "Zlib"; });

TEST(Qlog, FatalLineWakesTheWriterAtOnce) {
  pavoke::testing::TempDir dir;
  qlog_open(Config(dir, 0));
  logger_set_level(Info);
  Log(Fatal, "fatal now");
  // Checked before qlog_close, since closing writes out what is buffered and would hide a writer
  // that was never woken. The folder is decoded again on each try until the line is there or ten
  // seconds have passed.
  EXPECT_TRUE(pavoke::testing::WaitFor("the fatal line in the file", std::chrono::seconds(10), [&] {
    return !LinesWith(DecodeFolder(dir.path() / "log"), "fatal now").empty();
  }));
  qlog_close();
}

TEST(Qlog, SecondOpenOnlyNotesItself) {
  pavoke::testing::TempDir dir, other;
  qlog_open(Config(dir, 0));
  LogConfig second = Config(other, 0);
  second.nameprefix = "OTHER";
  // The second config is used only for the note, which goes to the log that is already open; its
  // folder is not even created. A single close then ends the one appender.
  qlog_open(second);
  qlog_close();
  const auto notes = LinesWith(DecodeFolder(dir.path() / "log"), "already been opened");
  ASSERT_EQ(notes.size(), 1u);
  // The note has no newline of its own.
  EXPECT_TRUE(StartsWith(
      notes[0], "appender has already been opened. _dir:" + second.logdir + " _nameprefix:OTHER"))
      << notes[0];
  EXPECT_FALSE(fs::exists(other.path() / "log"));
}

// Covers both sides of an open appender's life: flush and close before the open, then a second
// close and a flush after it. A line logged after closing is dropped and does not reopen the file.
TEST(Qlog, FlushAndCloseOutsideAnOpenAppenderDoNothing) {
  qlog_flush();
  qlog_close();
  pavoke::testing::TempDir dir;
  qlog_open(Config(dir, 1));
  qlog_close();
  qlog_close();
  qlog_flush();
  logger_set_level(Info);
  Log(Info, "after close");
  EXPECT_TRUE(LinesWith(DecodeFolder(dir.path() / "log"), "after close").empty());
}

TEST(Qlog, WriteKeepsErrno) {
  pavoke::testing::TempDir dir;
  qlog_open(Config(dir, 1));
  logger_set_level(Info);
  // Set right before the call and read right after it, so nothing else can change it. In
  // synchronous mode the file is written inside Log, on this thread, which gives system calls a
  // chance to overwrite errno.
  errno = 1234;
  Log(Info, "with errno");
  EXPECT_EQ(errno, 1234);
  qlog_close();
  EXPECT_EQ(LinesWith(DecodeFolder(dir.path() / "log"), "with errno").size(), 1u);
}

// The lower bound is inclusive: 86,400 seconds, one day, is accepted, and 86,399 falls back to
// 864,000, ten days.
TEST(Qlog, LifetimeBelowOneDayKeepsTheDefault) {
  EXPECT_EQ(EffectiveMaxAliveDuration(86400), 86400);
  EXPECT_EQ(EffectiveMaxAliveDuration(86399), 864000);
  EXPECT_EQ(EffectiveMaxAliveDuration(0), 864000);
  EXPECT_EQ(EffectiveMaxAliveDuration(172800), 172800);
}

// The window of a process that died with lines in its open block.
void LeaveCrashBuffer(const fs::path& folder, const std::string& win_folder,
                      const std::vector<std::string>& lines) {
  // Both arguments name the same folder, one as the file system sees it and one in the form the
  // logger takes.
  fs::create_directories(folder);
  comm::MappedFile mapping;
  ASSERT_TRUE(OpenMmapFile((win_folder + "/QV_PAVOKE.mmap3").c_str(),
                           QloggerAppender::kBufferBlockLength, mapping));
  // A named string, because the buffer is given a pointer into it; a temporary would be gone after
  // the statement.
  const std::string key = testing::DevPublicKey();
  LogZlibBuffer buffer(mapping.data(), QloggerAppender::kBufferBlockLength, true, key.c_str());
  // The block is left open on purpose: nothing here flushes it, and the written lines stay in the
  // mapped file when the mapping goes.
  for (const auto& line : lines) ASSERT_TRUE(buffer.Write(line.data(), line.size()));
}

// Salvaging puts the old lines between a begin and an end note, ahead of the open line of the new
// run. The second start must not find the block again, or the begin note would appear twice in the
// folder.
TEST(Qlog, SalvagedBlockIsWrittenBetweenTheNotesBeforeTheOpenLine) {
  pavoke::testing::TempDir dir;
  const LogConfig config = Config(dir, 0);
  LeaveCrashBuffer(dir.path() / "log", config.logdir, {"lost line 1\n", "lost line 2\n"});
  qlog_open(config);
  qlog_close();
  const DecodeResult result = DecodeFolder(dir.path() / "log");
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  const auto lines = result.Lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "~~~~~ begin of mmap ~~~~~");
  EXPECT_EQ(lines[1], "lost line 1");
  EXPECT_EQ(lines[2], "lost line 2");
  EXPECT_TRUE(StartsWith(lines[3], "~~~~~ end of mmap ~~~~~[")) << lines[3];
  EXPECT_TRUE(StartsWith(lines[4], "^^^^^^^^^^")) << lines[4];
  // The next start salvages nothing.
  qlog_open(config);
  qlog_close();
  EXPECT_EQ(LinesWith(DecodeFolder(dir.path() / "log"), "begin of mmap").size(), 1u);
}

TEST(Qlog, SalvagedLengthBeyondTheWindowIsDroppedWithANote) {
  pavoke::testing::TempDir dir;
  const LogConfig config = Config(dir, 0);
  fs::create_directories(dir.path() / "log");
  std::string window(QloggerAppender::kBufferBlockLength, '\0');
  // This makes the window look like a started block, so the length is what gets it rejected.
  // 16,777,215 bytes cannot fit in a window of 153,600; the note reports the number, and none of
  // the window is copied into the log.
  window[0] = 7;
  window[1] = 1;
  window[5] = window[6] = window[7] = '\xFF';  // payload length 0x00FFFFFF
  pavoke::testing::WriteFile(dir.path() / "log/QV_PAVOKE.mmap3", window);
  qlog_open(config);
  qlog_close();
  const DecodeResult result = DecodeFolder(dir.path() / "log");
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_EQ(LinesWith(result, "begin of mmap").size(), 0u);
  const auto dropped = LinesWith(result, "mmap block dropped, payload length:16777215");
  EXPECT_EQ(dropped.size(), 1u);
}

TEST(Qlog, ShortCrashBufferFileIsExtendedBeforeUse) {
  pavoke::testing::TempDir dir;
  const LogConfig config = Config(dir, 0);
  fs::create_directories(dir.path() / "log");
  pavoke::testing::WriteFile(dir.path() / "log/QV_PAVOKE.mmap3", std::string(100, '\0'));
  qlog_open(config);
  logger_set_level(Info);
  // 200 lines of 500 characters are 100,000 characters, written through a crash buffer whose file
  // began with 100 bytes. Without the extension the mapping would reach past the end of the file,
  // where an access can kill the process.
  for (int i = 0; i < 200; ++i) Log(Info, std::string(500, 'k'));
  qlog_close();
  EXPECT_EQ(fs::file_size(dir.path() / "log/QV_PAVOKE.mmap3"), QloggerAppender::kCrashMemorySize);
  EXPECT_EQ(LinesWith(DecodeFolder(dir.path() / "log"), std::string(500, 'k')).size(), 200u);
}

// The appender with its writer held up at the file: lines pile up in the buffer.
TEST(QloggerAppender, FullBufferTurnsLinesIntoTheOverflowNotice) {
  pavoke::testing::TempDir dir;
  testing::Gate gate;
  {
    QloggerAppender appender(0, QloggerAppender::kDefaultMaxAliveDuration, nullptr, gate.Wait());
    appender.Open(Config(dir, 0));
    // A fixed seed gives the same lines in every run.
    std::mt19937 random(7);
    std::vector<std::string> lines;
    {
      // With this lock the writer cannot get a window into the file. It has to be gone before
      // Close below, which needs the writer to finish its work.
      std::unique_lock<std::mutex> hold(appender.file_mutex());
      for (int i = 0; i < 400; ++i) {
        std::string text = "random " + std::to_string(i) + " ";
        // Characters from '!' to 'z', so no space or line break gets into the random part and each
        // text stays one line. 400 such lines are about 400,000 characters, well over what the
        // window takes even after compression.
        for (int j = 0; j < 1000; ++j) text += static_cast<char>('!' + random() % 90);
        lines.push_back(text);
        LogEntryInfo info{};
        info.level = Info;
        appender.Write(&info, text.c_str());
      }
    }
    gate.Release();
    appender.Close();
  }
  const auto result = DecodeFolder(dir.path() / "log");
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  const auto notices =
      LinesWith(result, "[F][ sg_buffer_async.Length() >= BUFFER_BLOCK_LENTH*4/5, len: ");
  ASSERT_FALSE(notices.empty());
  // The number is whatever follows the last space. The limits are those of the window: 122,880 is
  // four fifths of 153,600, where notices start to replace lines, and the length can never reach
  // the full 153,600.
  const int len = std::stoi(notices.front().substr(notices.front().rfind(' ') + 1));
  EXPECT_GE(len, 122880);
  EXPECT_LT(len, 153600);
}

// The count of the lines that found no room at all, past the overflow notices: random lines
// of 1,000 characters hardly compress, and past four fifths of the window each line becomes a
// notice of a few bytes. So many lines come that the notices alone overrun the last fifth many
// times over, however often the writer took a window before the held file stopped it.
constexpr int kFullLines = 12000;
// These needles must match the logged text letter for letter, including the spelling of LENTH,
// because the tests count lines by them.
constexpr char kDroppedNotice[] = "[F][ sg_buffer_async full, lines dropped: ";
constexpr char kOverflowNotice[] = "[F][ sg_buffer_async.Length() >= BUFFER_BLOCK_LENTH*4/5, len: ";

// Reads the number right after the needle, so "dropped: 57" adds 57, and gives 0 for an empty
// list. Every entry must contain the needle, as the results of LinesWith do; for another line the
// computed position would be meaningless.
int64_t DroppedCount(const std::vector<std::string>& notices) {
  int64_t count = 0;
  for (const auto& n : notices)
    count += std::stoll(n.substr(n.find(kDroppedNotice) + strlen(kDroppedNotice)));
  return count;
}

// Takes the generator by reference so that it moves on and no two lines share their random part.
// For i = 5 the text is 9 + 1,000 characters long.
std::string RandomLine(std::mt19937& random, int i) {
  std::string text = "random " + std::to_string(i) + " ";
  for (int j = 0; j < 1000; ++j) text += static_cast<char>('!' + random() % 90);
  return text;
}

// Atomic because the hook runs where the window is cleared, on the writer's thread, while the test
// thread polls the value. It is never reset, so tests must compare with an earlier reading and not
// with a fixed number.
std::atomic<int> g_windows_cleared{0};

void CountClearedWindows(WriteStep step, const std::string&, const void*, size_t) {
  if (step == WriteStep::kWindowCleared) ++g_windows_cleared;
}

TEST(QloggerAppender, LinesWithoutRoomAreCountedInOneNoticeOnceThereIsRoom) {
  pavoke::testing::TempDir dir;
  testing::Gate gate;
  fs::path left_behind;
  // Installed before the appender exists and removed after it is gone, so no cleared window is
  // missed and the hook does not change while a writer may call it.
  SetWriteStepHook(CountClearedWindows);
  {
    QloggerAppender appender(0, QloggerAppender::kDefaultMaxAliveDuration, nullptr, gate.Wait());
    appender.Open(Config(dir, 0));
    std::mt19937 random(11);
    int cleared_while_held = 0;
    {
      std::unique_lock<std::mutex> hold(appender.file_mutex());
      for (int i = 0; i < kFullLines; ++i) {
        LogEntryInfo info{};
        info.level = Info;
        appender.Write(&info, RandomLine(random, i).c_str());
      }
      // The writer may have taken one window before the held file stopped it; the full one
      // is still in place.
      cleared_while_held = g_windows_cleared;
    }
    gate.Release();
    // Once the writer has taken the full window out, there is room again.
    ASSERT_TRUE(pavoke::testing::WaitFor("the full window taken out", std::chrono::seconds(20),
                                         [&] { return g_windows_cleared > cleared_while_held; }));
    LogEntryInfo info{};
    info.level = Info;
    // The first line to find room again; it makes the logger write the pending count as one notice
    // just ahead of it.
    appender.Write(&info, "after the full buffer");
    appender.Close();
  }
  SetWriteStepHook(nullptr);
  const auto result = DecodeFolder(dir.path() / "log");
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  // The three sets do not overlap and must add up to kFullLines. With 200 kept lines and 3,000
  // overflow notices, for example, the dropped count has to be 8,800. A line lost without a trace
  // or counted twice breaks the sum.
  const auto kept = LinesWith(result, "][random ");
  const auto overflow = LinesWith(result, kOverflowNotice);
  const auto dropped = LinesWith(result, kDroppedNotice);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_GT(DroppedCount(dropped), 0);
  // Every line is in the file, or stands for itself in a notice.
  EXPECT_EQ(static_cast<int64_t>(kept.size() + overflow.size()) + DroppedCount(dropped), kFullLines)
      << kept.size() << " kept, " << overflow.size() << " overflow notices";
  // The notice comes after the last notice of the full window and before the next line.
  const auto all = result.Lines();
  // Each variable ends at the last matching index. The checks above and below make sure the
  // dropped notice exists and that its place is not just the starting value 0.
  size_t last_overflow = 0, notice = 0, after = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].find(kOverflowNotice) != std::string::npos) last_overflow = i;
    if (all[i].find(kDroppedNotice) != std::string::npos) notice = i;
    if (all[i].find("after the full buffer") != std::string::npos) after = i;
  }
  EXPECT_LT(last_overflow, notice);
  EXPECT_LT(notice, after);
}

// The crash memory holds the count of dropped lines as well as the open block, so the number
// outlives the process. The test copies the file while the buffer is full, lets the first appender
// end normally, and then opens the copy in a second folder through qlog_open.
TEST(QloggerAppender, ACountLeftByAnEndedProcessIsNotedByTheNextStart) {
  pavoke::testing::TempDir dir;
  pavoke::testing::TempDir next;
  testing::Gate gate;
  {
    QloggerAppender appender(0, QloggerAppender::kDefaultMaxAliveDuration, nullptr, gate.Wait());
    appender.Open(Config(dir, 0));
    std::mt19937 random(13);
    std::unique_lock<std::mutex> hold(appender.file_mutex());
    for (int i = 0; i < kFullLines; ++i) {
      LogEntryInfo info{};
      info.level = Info;
      appender.Write(&info, RandomLine(random, i).c_str());
    }
    // The crash memory as a process ended now would leave it.
    fs::create_directories(next.path() / "log");
    // Has to happen while the file mutex is held and before Close: afterwards the writer empties
    // the window and the count is no longer pending.
    fs::copy_file(dir.path() / "log/QV_PAVOKE.mmap3", next.path() / "log/QV_PAVOKE.mmap3");
    // Unlocked by hand because Close runs in the same scope and the writer needs this mutex to
    // finish.
    hold.unlock();
    gate.Release();
    appender.Close();
  }
  const std::string left = pavoke::testing::ReadFile(next.path() / "log/QV_PAVOKE.mmap3");
  ASSERT_EQ(left.size(), QloggerAppender::kCrashMemorySize);
  uint32_t count = 0;
  // Copied out with memcpy, since the bytes of a string carry no promise of alignment for a 32-bit
  // value.
  memcpy(&count, left.data() + QloggerAppender::kDroppedLinesOffset, 4);
  ASSERT_GT(count, 0u);
  qlog_open(Config(next, 0));
  qlog_close();
  const auto result = DecodeFolder(next.path() / "log");
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  const auto dropped = LinesWith(result, kDroppedNotice);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(DroppedCount(dropped), count);
  // The salvaged lines come first, the notice after them.
  const auto all = result.Lines();
  const auto salvaged = LinesWith(result, "][random ");
  ASSERT_FALSE(salvaged.empty());
  // Compares positions in the whole log: the last salvaged line must come before the notice. Each
  // line holds its own number, so the search cannot stop at a similar one.
  EXPECT_LT(std::find(all.begin(), all.end(), salvaged.back()) - all.begin(),
            std::find(all.begin(), all.end(), dropped.front()) - all.begin());
}

// Routes lines to one appender object for the recursion test.
QloggerAppender* g_target = nullptr;

TEST(QloggerAppender, LineFromInsideTheLoggersWorkBecomesANoticeBeforeTheNextLine) {
  setenv("TZ", "CST-8", 1);
  tzset();
  pavoke::testing::TempDir dir;
  testing::FakeClock clock;
  testing::Gate gate;
  clock.now = 1673496000;  // 2023-01-12 12:00 at +8
  {
    QloggerAppender appender(0, QloggerAppender::kDefaultMaxAliveDuration, &clock, gate.Wait());
    appender.Open(Config(dir, 1));
    g_target = &appender;
    // The hook is a plain function, so the lambda cannot capture the appender and reaches it
    // through g_target.
    const auto previous_output = logger_set_output(
        [](const LogEntryInfo* info, const char* text) { g_target->Write(info, text); });
    // The appender's console report of a failed open logs again, from inside its work.
    const auto previous_console =
        log_set_console_output([](const char*) { logger_write(nullptr, "nested line"); });
    clock.now = 1673575200;  // the 13th
    clock.ticks = clock.ticks + (1673575200 - 1673496000) * 1000LL;
    const fs::path blocker = dir.path() / "log/QV_PAVOKE_20230113.qlog";
    // A folder with the name of the day's log file makes opening that file fail. This starts the
    // chain: the failed open is reported to the console hook, which logs "nested line", which
    // enters Write again while "line one" is still being handled.
    fs::create_directories(blocker);
    LogEntryInfo info{};
    info.level = Info;
    info.tag = "T";
    appender.Write(&info, "line one");
    // With the folder gone the open succeeds, and "line two" brings the pending notice out first.
    // "line one" had no file to go to and is lost, and of the nested line only the notice remains.
    fs::remove(blocker);
    appender.Write(&info, "line two");
    // Both hooks go back before the appender is destroyed; a later line would otherwise be sent
    // through g_target to a dead object.
    log_set_console_output(previous_console);
    logger_set_output(previous_output);
    gate.Release();
    appender.Close();
  }
  const auto result =
      pavoke::qlog_decode::DecodeLogFile(dir.path() / "log/QV_PAVOKE_20230113.qlog", "");
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  const auto lines = result.Lines();
  ASSERT_GE(lines.size(), 2u);
  // The nested line came without an entry, so the notice has an empty one.
  EXPECT_EQ(lines[0], "[F][][0, 0*][][:0, ][ERROR!!! qlogger_appender Recursive calls!!!, count:2");
  EXPECT_EQ(lines[1], "[I][][0, 0*][T][:0, ][line two");
  EXPECT_TRUE(LinesWith(result, "nested line").empty());
  EXPECT_TRUE(LinesWith(result, "line one").empty());
}

// In synchronous mode a file-system error met while a note is written (the file mutex held)
// becomes a notice; the line that reports it would otherwise wait for that mutex forever.
TEST(QloggerAppender, FileSystemErrorInsideANoteInSyncModeBecomesANotice) {
  pavoke::testing::TempDir dir;
  testing::FakeClock clock;
  testing::Gate gate;
  clock.now = 1673496000;  // 2023-01-12 12:00 at +8
  {
    QloggerAppender appender(0, QloggerAppender::kDefaultMaxAliveDuration, &clock, gate.Wait());
    LogConfig config = Config(dir, 1);
    // With a cache folder set, choosing a file involves asking about that folder's volume, and
    // this is the step that fails once the folder is removed.
    config.cachedir = testing::LogPath(dir) + "/cache";
    config.cache_days = 1;
    appender.Open(config);
    // A new day, so the open file is left and the next one chosen again.
    clock.now = 1673575200;
    clock.ticks = clock.ticks + (1673575200 - 1673496000) * 1000LL;
    g_target = &appender;
    const auto previous_output = logger_set_output(
        [](const LogEntryInfo* info, const char* text) { g_target->Write(info, text); });
    logger_set_level(Info);
    // The volume of a missing cache folder cannot be asked: a file-system error.
    fs::remove_all(dir.path() / "cache");
    appender.WriteNoteToFile("note while the cache folder is gone\n");
    LogEntryInfo info{};
    info.level = Info;
    // The notice for the nested report is held back until the next line, so a further write is
    // needed to get it into the file.
    appender.Write(&info, "next line");
    logger_set_output(previous_output);
    gate.Release();
    appender.Close();
  }
  const DecodeResult result = DecodeFolder(dir.path() / "log");
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  // The note itself still arrives, in the log folder: the error does not stop the choice of a
  // file.
  EXPECT_EQ(LinesWith(result, "note while the cache folder is gone").size(), 1u);
  EXPECT_FALSE(LinesWith(result, "Recursive calls!!!, count:2").empty());
  EXPECT_EQ(LinesWith(result, "next line").size(), 1u);
}

// A block torn at the end of the day's file (a crash during the write) is cut back when the
// file is next opened, with a note: the lines before the tear and all after it decode.
TEST(Qlog, TornTailIsCutBackBeforeTheNextRunAppends) {
  pavoke::testing::TempDir dir;
  qlog_open(Config(dir, 1));
  logger_set_level(Info);
  for (int i = 0; i < 20; ++i) Log(Info, "before " + std::to_string(i));
  qlog_close();
  fs::path file;
  for (const auto& e : fs::directory_iterator(dir.path() / "log")) {
    if (e.path().extension() == ".qlog") file = e.path();
  }
  ASSERT_FALSE(file.empty());
  const std::string whole = pavoke::testing::ReadFile(file);
  // Adds the first 30 bytes of the file's own first block, so the tail starts like a real block
  // but has no end. Random bytes would not look like a write that was cut off.
  pavoke::testing::WriteFile(file, whole + whole.substr(0, 30));

  qlog_open(Config(dir, 0));
  for (int i = 0; i < 100; ++i) Log(Info, "clean " + std::to_string(i));
  qlog_close();
  const DecodeResult result = DecodeFolder(dir.path() / "log");
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  // The torn bytes have to be removed and not merely skipped by the decoder, which would still
  // find the lines after them.
  EXPECT_EQ(result.skipped_bytes, 0u);
  EXPECT_EQ(LinesWith(result, "][before ").size(), 20u);
  const auto clean = LinesWith(result, "][clean ");
  ASSERT_EQ(clean.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(clean[i].ends_with("][clean " + std::to_string(i)));
  const auto notes = LinesWith(result, "~~~~~ torn tail cut back, path:");
  ASSERT_EQ(notes.size(), 1u);
  // The note gives the size before and after the cut: a file of 5,000 whole bytes would read
  // "size:5030 to 5000", so exactly the torn part went.
  EXPECT_NE(notes[0].find(" size:" + std::to_string(whole.size() + 30) + " to " +
                          std::to_string(whole.size()) + " ~~~~~"),
            std::string::npos)
      << notes[0];
}

}  // namespace
}  // namespace kesk::qlog
