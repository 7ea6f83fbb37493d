/*
 * Checks which file QloggerAppender picks for a block, how it handles size limits, clock changes
 * and failed writes, and how old files are removed or moved. Each test builds a Harness, which
 * opens an appender at noon on the 12th under a fake clock and then moves it to the test's own
 * start time and mode. Put drives the choice of file, while the later tests call the note, expiry,
 * append and cache steps directly. Tests that move the clock must mind both now and ticks, since a
 * difference between the two counts as a jump. Tests on file ages start at the real time, because
 * they compare with file system time stamps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "log/comm/file_io.h"
#include "log/detail/appender.h"
#include "log/tests/capture.h"
#include "log/tests/fake_clock.h"
#include "testing/test_support.h"
#include "tools/qlog_decode/qlog_decoder.h"

namespace kesk::qlog {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::ReadFile;
using pavoke::testing::WriteFile;

// Local times in a zone eight hours east of UTC.
constexpr time_t kJan12Noon = 1673496000;        // 2023-01-12 12:00:00
constexpr time_t kJan13Ten = 1673575200;         // 2023-01-13 10:00:00
constexpr time_t kJan13LastSecond = 1673625599;  // 2023-01-13 23:59:59

// One appender over its own folder, with a fake clock and its maintenance tasks held back.
class Harness {
 public:
  // Opens at noon on the 12th, so the open lines land in that day's file, then moves the
  // clock to `start`. The open runs in synchronous mode, so those lines are written at once;
  // another mode is set afterwards.
  explicit Harness(int32_t mode, uint64_t max_file_size = 30000000, time_t start = kJan13Ten,
                   int64_t max_alive = QloggerAppender::kDefaultMaxAliveDuration,
                   int32_t cache_days = 0) {
    // POSIX counts this offset westwards, so CST-8 means eight hours east of UTC. The zone decides
    // on which day a time falls: 1673496000 is 04:00 UTC but 12:00 here. It is set before the
    // appender exists, so its first dated file name already uses it.
    setenv("TZ", "CST-8", 1);
    tzset();
    clock_.now = kJan12Noon;
    appender_ = std::make_unique<QloggerAppender>(max_file_size, max_alive, &clock_, gate_.Wait());
    LogConfig config;
    config.mode = 1;
    config.logdir = LogDir();
    config.nameprefix = "QV_PAVOKE";
    config.pubkey = testing::DevPublicKey();
    if (cache_days > 0) {
      config.cachedir = CacheDir();
      config.cache_days = cache_days;
    }
    appender_->Open(config);
    // Ticks follow the clock, so the move is no jump.
    clock_.ticks = clock_.ticks + (start - kJan12Noon) * 1000;
    // Seconds here, milliseconds in ticks: the default start is 79,200 seconds after noon on the
    // 12th, so 79,200,000 ticks were added above.
    clock_.now = start;
    if (mode != 1) {
      // The mode of an open appender is changed with its file mutex held; the lock ends with this
      // block.
      std::lock_guard<std::mutex> lock(appender_->file_mutex());
      appender_->SetMode(mode);
    }
  }
  ~Harness() {
    // Tasks still waiting at the gate must be let go before the appender is torn down, or a
    // teardown that waits for them would never end.
    gate_.Release();
    appender_.reset();
  }

  std::string LogDir() const { return testing::LogPath(dir_) + "/log"; }
  std::string CacheDir() const { return testing::LogPath(dir_) + "/cache"; }
  fs::path UnixLogDir() const { return dir_.path() / "log"; }
  QloggerAppender& appender() { return *appender_; }
  testing::FakeClock& clock() { return clock_; }

  // The bytes reach the file as they are, with no header or compression added, so tests can
  // compare file content with the strings they put in.
  void Put(const std::string& bytes) {
    appender_->PutBlockToFile(bytes.data(), bytes.size(), true);
  }

  // The log files written after the open.
  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(UnixLogDir())) {
      const std::string name = e.path().filename().string();
      // The .qlog match leaves the crash buffer file out, and the date leaves out the file that
      // holds the open lines.
      if (e.is_regular_file() && name.find(".qlog") != std::string::npos &&
          name.find("20230112") == std::string::npos) {
        names.push_back(name);
      }
    }
    // Directory iteration has no set order; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  // Members are destroyed in reverse order, so the folder must stay first: it is removed only
  // after everything that may hold a file in it is gone.
  pavoke::testing::TempDir dir_;
  testing::FakeClock clock_;
  testing::Gate gate_;
  std::unique_ptr<QloggerAppender> appender_;
};

TEST(AppenderFiles, FirstBlockOfTheDayGoesToTheDatedFile) {
  Harness h(0);
  h.Put("block one");
  EXPECT_EQ(h.FileNames(), std::vector<std::string>{"QV_PAVOKE_20230113.qlog"});
  EXPECT_EQ(ReadFile(h.UnixLogDir() / "QV_PAVOKE_20230113.qlog"), "block one");
  // The open lines went to the 12th's file.
  const auto opened =
      pavoke::qlog_decode::DecodeLogFile(h.UnixLogDir() / "QV_PAVOKE_20230112.qlog", "");
  EXPECT_TRUE(opened.errors.empty());
  EXPECT_NE(opened.Text().find("log appender mode:1, use mmap:1"), std::string::npos);
}

TEST(AppenderFiles, SizeLimitIsExceededOnlyWhenStrictlyGreater) {
  const struct {
    uintmax_t existing;
    const char* target;
  } cases[] = {{30000001, "QV_PAVOKE_20230113_1.qlog"}, {30000000, "QV_PAVOKE_20230113.qlog"}};
  for (const auto& c : cases) {
    Harness h(0);
    const fs::path full = h.UnixLogDir() / "QV_PAVOKE_20230113.qlog";
    WriteFile(full, "");
    // Sets the length without writing 30 MB of data; the file has to exist first, hence the empty
    // write. The size is judged before the block is added: at exactly 30,000,000 the four bytes
    // still go in and make 30,000,004, while at 30,000,001 they start the _1 file, which then
    // holds 4 bytes.
    fs::resize_file(full, c.existing);
    h.Put("next");
    const bool same_file = c.target == std::string("QV_PAVOKE_20230113.qlog");
    EXPECT_EQ(fs::file_size(h.UnixLogDir() / c.target), same_file ? c.existing + 4 : 4u)
        << c.existing;
  }
}

// In text order _9 sorts after _10, so going by the last name would pick the wrong file. With a
// limit of 100 bytes, the 5 bytes in _10 leave room and the block is appended there, although _9
// is over the limit. Once _10 holds 101 bytes, the next index is 10 + 1.
TEST(AppenderFiles, IndexComesFromTheLongestName) {
  Harness h(0, 100);
  WriteFile(h.UnixLogDir() / "QV_PAVOKE_20230113_9.qlog", std::string(500, 'x'));
  WriteFile(h.UnixLogDir() / "QV_PAVOKE_20230113_10.qlog", "small");
  h.Put("a");
  EXPECT_EQ(ReadFile(h.UnixLogDir() / "QV_PAVOKE_20230113_10.qlog"), "smalla");
  WriteFile(h.UnixLogDir() / "QV_PAVOKE_20230113_10.qlog", std::string(101, 'y'));
  h.Put("b");
  EXPECT_EQ(ReadFile(h.UnixLogDir() / "QV_PAVOKE_20230113_11.qlog"), "b");
}

// A limit of 0 means none: the block goes to the plain dated file, 5,000 + 1 bytes, even though an
// indexed file of the same day exists.
TEST(AppenderFiles, WithoutASizeLimitNoIndexIsAdded) {
  Harness h(0, 0);
  WriteFile(h.UnixLogDir() / "QV_PAVOKE_20230113.qlog", std::string(5000, 'x'));
  WriteFile(h.UnixLogDir() / "QV_PAVOKE_20230113_3.qlog", "other");
  h.Put("z");
  EXPECT_EQ(fs::file_size(h.UnixLogDir() / "QV_PAVOKE_20230113.qlog"), 5001u);
}

TEST(AppenderFiles, BlocksAroundMidnightLandInTwoFiles) {
  for (int32_t mode : {0, 1}) {
    Harness h(mode, 30000000, kJan13LastSecond);
    h.Put("late");
    // 23:59:59 plus two seconds is 00:00:01 on the 14th. Ticks move by the same 2,000 ms;
    // otherwise a jump note could end up in front of "early" and break the exact comparison.
    h.clock().now = kJan13LastSecond + 2;
    h.clock().ticks = h.clock().ticks + 2000;
    h.Put("early");
    EXPECT_EQ(ReadFile(h.UnixLogDir() / "QV_PAVOKE_20230113.qlog"), "late") << mode;
    EXPECT_EQ(ReadFile(h.UnixLogDir() / "QV_PAVOKE_20230114.qlog"), "early") << mode;
  }
}

TEST(AppenderFiles, ClockSetBackKeepsAppendingToTheLastFile) {
  Harness h(0);
  h.Put("first");
  // Ticks stay put while the clock falls back two days. The exact match below also shows that no
  // note is written for a backward step.
  h.clock().now = kJan13Ten - 2 * 86400;  // the 11th
  h.Put("second");
  EXPECT_EQ(ReadFile(h.UnixLogDir() / "QV_PAVOKE_20230113.qlog"), "firstsecond");
  EXPECT_FALSE(fs::exists(h.UnixLogDir() / "QV_PAVOKE_20230111.qlog"));
}

TEST(AppenderFiles, ClockJumpForwardIsNotedInTheNewFile) {
  Harness h(0);
  h.Put("x");
  h.clock().now = kJan13Ten + 3600;
  h.clock().ticks = h.clock().ticks + 1000;  // one second of ticks against an hour of clock
  h.Put("x");
  const std::string bytes = ReadFile(h.UnixLogDir() / "QV_PAVOKE_20230113.qlog");
  ASSERT_EQ(bytes.substr(0, 1), "x");
  // Strips the raw "x" at each end, which is not a block and would count as a decoding error, and
  // leaves just the note written between the two puts.
  const auto note = pavoke::qlog_decode::DecodeLog(bytes.substr(1, bytes.size() - 2), "");
  EXPECT_TRUE(note.errors.empty()) << note.errors.front();
  const std::string path = h.LogDir() + "/QV_PAVOKE_20230113.qlog";
  EXPECT_EQ(note.Text(), "[F][ last log file:" + path +
                             " from 2023-01-13 +0800 10:00:00 to 2023-01-13 +0800 11:00:00, "
                             "time_diff:3600, tick_diff:1000\n");
  EXPECT_EQ(bytes.back(), 'x');
}

// Writes part of the data and then fails, as a full disk does.
class FailingFile : public comm::LogFile {
 public:
  explicit FailingFile(std::unique_ptr<comm::LogFile> real) : real_(std::move(real)) {}
  int64_t Tell() override { return real_->Tell(); }
  // A failing call still leaves half the data behind, for instance 500 of 1,000 bytes, so the
  // caller has something to cut back. The failure count drops by one each time, and once it is 0
  // writes pass through whole.
  bool Write(const void* data, size_t len) override {
    if (failures_ > 0) {
      --failures_;
      real_->Write(data, len / 2);
      return false;
    }
    return real_->Write(data, len);
  }
  size_t Read(void* data, size_t len) override { return real_->Read(data, len); }
  bool Truncate(int64_t size) override { return real_->Truncate(size); }
  bool SeekEnd() override { return real_->SeekEnd(); }
  bool Seek(int64_t pos) override { return real_->Seek(pos); }
  // A fixed code, so the test can look for the same number in the error block's text.
  int Error() const override { return 28; }
  int failures_ = 1;  // the next writes that fail

 private:
  std::unique_ptr<comm::LogFile> real_;
};

TEST(AppenderFiles, FailedWriteIsCutBackAndFollowedByTheErrorBlock) {
  Harness h(1);
  const fs::path path = h.UnixLogDir() / "target.qlog";
  WriteFile(path, "old content");
  // The file is opened for appending and handed to WriteBlock directly, so the dated file names
  // play no part here.
  FailingFile file(
      comm::OpenLogFile(h.LogDir() + "/target.qlog", comm::FileMode::kAppend, nullptr));
  const std::string block(1000, 'B');
  EXPECT_FALSE(h.appender().WriteBlock(block.data(), block.size(), &file));
  const std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.substr(0, 11), "old content");
  const auto rest = pavoke::qlog_decode::DecodeLog(bytes.substr(11), "");
  EXPECT_TRUE(rest.errors.empty()) << rest.errors.front();
  ASSERT_EQ(rest.blocks.size(), 1u);
  EXPECT_EQ(rest.blocks[0].magic, 6);
  EXPECT_EQ(rest.Text(), "\nwrite file error:28\n");
  // 11 bytes of old content and 21 bytes of error text leave 74 bytes for the rest of the error
  // block. A total of 106 proves that none of the 500 half-written bytes stayed.
  EXPECT_EQ(bytes.size(), 11u + 74u + 21u);
  EXPECT_FALSE(h.appender().WriteBlock(block.data(), block.size(), nullptr));
  // A disk that refuses the error block too: that is cut back as well.
  file.failures_ = 2;
  EXPECT_FALSE(h.appender().WriteBlock(block.data(), block.size(), &file));
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST(AppenderFiles, NotesAreSynchronousBlocksInTheFile) {
  Harness h(0);
  h.appender().WriteNoteToFile("note %d of %s\n", 1, "two");
  const auto result =
      pavoke::qlog_decode::DecodeLogFile(h.UnixLogDir() / "QV_PAVOKE_20230113.qlog", "");
  EXPECT_TRUE(result.errors.empty());
  EXPECT_EQ(result.Text(), "note 1 of two\n");
}

// Age is taken from the last write time, not from the date in the name: folder 20230114 is an hour
// old and stays, while 20230113 is 87,000 seconds old against a lifetime of 86,400 and goes. Old
// entries are kept when they are not .qlog files or when the folder name is not exactly eight
// digits.
TEST(AppenderFiles, ExpiredLogFilesAndDatedFoldersAreDeleted) {
  Harness h(1, 30000000, time(nullptr), 86400);
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::seconds(86400 + 600);
  const auto young_time = fs::file_time_type::clock::now() - std::chrono::seconds(3600);
  const fs::path d = h.UnixLogDir();
  const struct {
    const char* name;
    bool folder;
    bool old;
    bool kept;
  } cases[] = {
      {"QV_PAVOKE_20230101.qlog", false, true, false},
      {"young.qlog", false, false, true},
      {"old.txt", false, true, true},
      {"20230113", true, true, false},
      {"2023011", true, true, true},
      {"2023011a", true, true, true},
      {"20230114", true, false, true},
  };
  for (const auto& c : cases) {
    if (c.folder) {
      fs::create_directories(d / c.name / "inner");
      WriteFile(d / c.name / "inner" / "x.qlog", "x");
    } else {
      WriteFile(d / c.name, "content");
    }
    // Has to come after the inner file is written, since creating an entry sets the folder's write
    // time to now.
    fs::last_write_time(d / c.name, c.old ? old_time : young_time);
  }
  h.appender().DeleteExpiredFiles(h.LogDir());
  for (const auto& c : cases) EXPECT_EQ(fs::exists(d / c.name), c.kept) << c.name;
}

TEST(AppenderFiles, AppendFileTo) {
  Harness h(1);
  const fs::path d = h.UnixLogDir();
  const std::string w = h.LogDir();
  WriteFile(d / "src", "tail");
  WriteFile(d / "dst", "head-");
  WriteFile(d / "empty", "");
  EXPECT_TRUE(h.appender().AppendFileTo(w + "/src", w + "/dst"));
  EXPECT_EQ(ReadFile(d / "dst"), "head-tail");
  // Appending a file to itself is refused, as is a missing source. An empty source counts as
  // success and leaves the target unchanged.
  EXPECT_FALSE(h.appender().AppendFileTo(w + "/src", w + "/src"));
  EXPECT_FALSE(h.appender().AppendFileTo(w + "/missing", w + "/dst"));
  EXPECT_TRUE(h.appender().AppendFileTo(w + "/empty", w + "/dst"));
  EXPECT_EQ(ReadFile(d / "dst"), "head-tail");
}

// A cached file moves only if it carries the given prefix and its last write is older than two
// days; the date in its name does not count, so _20230110, written an hour ago, stays. Where the
// log folder already has a file of that name, the cached content is added at its end instead of
// replacing it.
TEST(AppenderFiles, CachedFilesOlderThanTheCacheDaysMoveIntoTheLogFolder) {
  Harness h(1, 30000000, time(nullptr), QloggerAppender::kDefaultMaxAliveDuration, 2);
  const fs::path cache = h.UnixLogDir().parent_path() / "cache";
  const auto now = fs::file_time_type::clock::now();
  const struct {
    const char* name;
    int64_t age_seconds;
    bool moves;
  } cases[] = {{"QV_PAVOKE_20230101.qlog", 3 * 86400, true},
               {"QV_PAVOKE_20230110.qlog", 3600, false},
               {"OTHER_20230101.qlog", 3 * 86400, false}};
  for (const auto& c : cases) {
    WriteFile(cache / c.name, std::string("cached:") + c.name);
    fs::last_write_time(cache / c.name, now - std::chrono::seconds(c.age_seconds));
  }
  WriteFile(h.UnixLogDir() / "QV_PAVOKE_20230101.qlog", "head|");
  h.appender().MoveCachedFiles(h.CacheDir(), h.LogDir(), "QV_PAVOKE");
  for (const auto& c : cases) EXPECT_EQ(fs::exists(cache / c.name), !c.moves) << c.name;
  EXPECT_EQ(ReadFile(h.UnixLogDir() / "QV_PAVOKE_20230101.qlog"),
            "head|cached:QV_PAVOKE_20230101.qlog");
  EXPECT_FALSE(fs::exists(h.UnixLogDir() / "QV_PAVOKE_20230110.qlog"));
}

}  // namespace
}  // namespace kesk::qlog
