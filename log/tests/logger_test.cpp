/*
 * Tests the process-wide logger: its level filter, the filling of ids, the handling of null
 * arguments, the exchange of appenders and the time helper. Lines go through logger_write to the
 * current appender, which in most write cases is a CaptureAppender that records them for
 * inspection. Level, appender and the TZ variable are global state that outlives a test, so each
 * case sets what it depends on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "log/qlog.h"
#include "log/tests/capture.h"

namespace kesk::qlog {
namespace {

using testing::CaptureAppender;

// Read during static initialisation, before any test sets a level.
const bool g_fatal_enabled_at_start = logger_is_enabled_for(Fatal);

// Fatal is the highest level, so when it is off the lower ones are off too.
TEST(Logger, NothingIsEnabledBeforeTheLevelIsSet) { EXPECT_FALSE(g_fatal_enabled_at_start); }

TEST(Logger, LevelFilterEnablesTheLevelAndAbove) {
  logger_set_level(Info);
  const struct {
    LogLevel level;
    bool enabled;
  } cases[] = {{Verbose, false}, {Debug, false}, {Info, true},
               {Warning, true},  {Error, true},  {Fatal, true}};
  for (const auto& c : cases) EXPECT_EQ(logger_is_enabled_for(c.level), c.enabled) << c.level;
  logger_set_level(None);
  EXPECT_FALSE(logger_is_enabled_for(Fatal));
}

TEST(Logger, WriteFillsOnlyTheIdsThatAskForIt) {
  CaptureAppender capture;
  LogEntryInfo info{};
  info.level = Info;
  // -1 asks the logger to fill an id in; other values, such as 77 below, are kept.
  info.pid = -1;
  info.tid = -1;
  info.maintid = -1;
  logger_write(&info, "first");
  info.pid = 77;
  info.tid = 78;
  info.maintid = 79;
  logger_write(&info, "second");
  ASSERT_EQ(capture.lines().size(), 2u);
  const auto& filled = capture.lines()[0].info;
  EXPECT_EQ(filled.pid, logger_pid());
  EXPECT_EQ(filled.tid, logger_tid());
  EXPECT_EQ(filled.maintid, logger_main_tid());
  // The test body runs on the thread that ran the static initialisers.
  EXPECT_EQ(logger_tid(), logger_main_tid());
  const auto& kept = capture.lines()[1].info;
  EXPECT_EQ(kept.pid, 77);
  EXPECT_EQ(kept.tid, 78);
  EXPECT_EQ(kept.maintid, 79);
}

TEST(Logger, NullTextBecomesAFatalNotice) {
  CaptureAppender capture;
  LogEntryInfo info{};
  info.level = Debug;
  logger_write(&info, nullptr);
  // With no info there is no level to raise to Fatal, so the notice arrives without info.
  logger_write(nullptr, nullptr);
  logger_write(nullptr, "no info");
  ASSERT_EQ(capture.lines().size(), 3u);
  EXPECT_EQ(capture.lines()[0].info.level, Fatal);
  EXPECT_EQ(capture.lines()[0].text, "NULL == _log");
  EXPECT_FALSE(capture.lines()[1].has_info);
  EXPECT_EQ(capture.lines()[1].text, "NULL == _log");
  EXPECT_EQ(capture.lines()[2].text, "no info");
}

void OtherAppender(const LogEntryInfo*, const char*) {}

TEST(Logger, SetOutputReturnsTheReplacedAppenderAndNullDropsLines) {
  // Starts from a known state, so that the next call has null to return.
  logger_set_output(nullptr);
  EXPECT_EQ(logger_set_output(OtherAppender), nullptr);
  EXPECT_EQ(logger_set_output(nullptr), OtherAppender);
  logger_write(nullptr, "dropped");  // no appender: nothing happens
  CaptureAppender capture;
  // Takes the capture out again while it is still alive; its empty list then proves the line was
  // dropped.
  logger_set_output(nullptr);
  logger_write(nullptr, "dropped too");
  EXPECT_TRUE(capture.lines().empty());
}

TEST(Logger, TimeOfDayAndTimeZone) {
  // POSIX counts TZ offsets westward, so "CST-8" is eight hours east of UTC and tz_minuteswest is
  // -8 * 60 = -480.
  setenv("TZ", "CST-8", 1);
  LogTimeval tv{};
  LogTimezone tz{};
  const time_t before = time(nullptr);
  EXPECT_EQ(log_gettimeofday(&tv, &tz), 0);
  EXPECT_GE(tv.tv_sec, before - 1);
  EXPECT_LE(tv.tv_sec, time(nullptr) + 1);
  EXPECT_GE(tv.tv_usec, 0);
  EXPECT_LT(tv.tv_usec, 1000000);
  EXPECT_EQ(tz.tz_minuteswest, -480);
  EXPECT_EQ(log_gettimeofday(nullptr, nullptr), 0);
}

}  // namespace
}  // namespace kesk::qlog
