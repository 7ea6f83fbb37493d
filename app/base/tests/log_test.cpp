/*
 * Drives the log writer with a fake clock and captured output to pin down the line limit of each
 * source file, the fields of an entry, the ready check and the lazy formatting of the macros. A
 * LogThrottle carries the line count and the window start of one source file; moving now_ is what
 * lets a day pass.
 */
#include "app/base/log.h"

#include <gtest/gtest.h>

#include "app/base/tests/log_capture.h"

namespace pavoke::app {
namespace {

using testing::LogCaptureTest;

class WriteLogTest : public LogCaptureTest {};

void Write(LogThrottle& throttle, int n = 1) {
  for (int i = 0; i < n; ++i) {
    WriteLog(throttle, kLogInfo, "f.cpp", 1, "F::f", "Test", "x");
  }
}

TEST_F(WriteLogTest, SourceFileStopsAtTwoMillionLinesUntilADayHasPassed) {
  CountOnly();
  LogThrottle busy, other;
  Write(busy, 2000000);
  EXPECT_EQ(count_, 2000000u);
  Write(busy);
  EXPECT_EQ(count_, 2000000u) << "line 2,000,001 is dropped";
  Write(other);
  EXPECT_EQ(count_, 2000001u) << "another source file still writes";

  // One second short of a day the file stays silent; at 86,400 seconds the next line gets through.
  now_ += 86399;
  Write(busy);
  EXPECT_EQ(count_, 2000001u);
  now_ += 1;
  Write(busy);
  EXPECT_EQ(count_, 2000002u) << "a new window begins";
  // The line that restarts the window is written but leaves the count at 0.
  EXPECT_EQ(busy.line_count.load(), 0);
  Write(busy, 3);
  EXPECT_EQ(count_, 2000005u);
  EXPECT_EQ(busy.window_start.load(), now_);
}

TEST_F(WriteLogTest, WindowRestartsOnlyAtAMultipleOfTenThousandLines) {
  CountOnly();
  LogThrottle t;
  Write(t, 15000);
  now_ += 86400;
  // The day is over, but 15,000 is no multiple of 10,000, so these lines are counted on to 20,000.
  // The next line finds that multiple, restarts the window and is the 20,001st written.
  Write(t, 5000);
  EXPECT_EQ(t.line_count.load(), 20000) << "counted on up to the next multiple";
  Write(t);
  EXPECT_EQ(t.line_count.load(), 0);
  EXPECT_EQ(count_, 20001u);
}

TEST_F(WriteLogTest, FillsTheEntryWithTheModuleTag) {
  LogThrottle t;
  // Bounds from the clock the entry's time comes from: std::time reads the kernel's coarse
  // clock, which can still show the second before.
  const auto now = [] {
    kesk::qlog::LogTimeval tv{};
    kesk::qlog::log_gettimeofday(&tv, nullptr);
    // Widened before multiplying: 1,700,000,000 seconds in microseconds is far beyond 32 bits.
    return int64_t{tv.tv_sec} * 1000000 + tv.tv_usec;
  };
  const int64_t before = now();
  WriteLog(t, kLogWarning, "dir\\event_center.cpp", 42, "EventCenter::postEvent", "EventCenter",
           "Post Message Fail : 5");
  ASSERT_EQ(captured_.size(), 1u);
  const testing::CapturedLine& l = captured_[0];
  EXPECT_EQ(l.level, kLogWarning);
  EXPECT_EQ(l.tag, "QV_PAVOKEEventCenter");
  EXPECT_EQ(l.file, "dir\\event_center.cpp");
  EXPECT_EQ(l.function, "EventCenter::postEvent");
  EXPECT_EQ(l.line, 42);
  EXPECT_EQ(l.text, "Post Message Fail : 5");
  EXPECT_EQ(l.info.pid, kesk::qlog::logger_pid());
  EXPECT_EQ(l.info.tid, kesk::qlog::logger_tid());
  EXPECT_EQ(l.info.maintid, kesk::qlog::logger_main_tid());
  const int64_t at = int64_t{l.info.timeval.tv_sec} * 1000000 + l.info.timeval.tv_usec;
  EXPECT_GE(at, before);
  EXPECT_LE(at, now());
}

TEST_F(WriteLogTest, NothingIsWrittenBeforeTheLoggerIsReady) {
  // The level still admits everything, so the cleared marker alone is what stops both lines.
  detail::LogReadyMarker().store(nullptr);
  LogThrottle t;
  WriteLog(t, kLogError, "a.cpp", 1, "f", "M", "early");
  PV_LOG(kLogError, "M", "f", "early {}", 2);
  EXPECT_EQ(count_, 0u);
}

int g_formatted = 0;
// Counts its own evaluations, which shows whether a statement touched its arguments: none below
// the level, then one, giving "n=1".
int Expensive() { return ++g_formatted; }

TEST_F(WriteLogTest, StatementFormatsOnlyEnabledLevels) {
  kesk::qlog::logger_set_level(kesk::qlog::Warning);
  PV_LOG(kLogInfo, "M", "F::f", "n={}", Expensive());
  EXPECT_EQ(g_formatted, 0);
  EXPECT_EQ(count_, 0u);
  PV_LOG(kLogWarning, "M", "F::f", "n={} s={}", Expensive(), "a{}%d");
  ASSERT_EQ(captured_.size(), 1u);
  EXPECT_EQ(captured_[0].text, "n=1 s=a{}%d");
  EXPECT_EQ(captured_[0].file, __FILE__);
}

TEST_F(WriteLogTest, ReadyTextsAreNeverFormatted) {
  // "}{" is no valid brace pattern and would fail if formatted; the empty text must still produce
  // a line.
  const std::string texts[] = {"100% {} {0} %s %n", "}{", ""};
  for (const std::string& text : texts) PV_LOG_TEXT(kLogInfo, "M", "F::f", text);
  ASSERT_EQ(captured_.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(captured_[i].text, texts[i]);
}

}  // namespace
}  // namespace pavoke::app
