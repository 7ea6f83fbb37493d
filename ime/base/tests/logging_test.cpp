/*
 * Checks the exact text of log lines and where they go. The fixture fixes the clock and collects
 * lines through a sink, and the tests rebuild the expected header from the same time, process id
 * and thread id. Clock, sink and flags are shared by the whole process, so they are put back after
 * each test. Expected line numbers come from __LINE__, which ties some checks to the layout of the
 * statements.
 */
#include "ime/base/logging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "absl/flags/flag.h"
#include "ime/base/clock.h"
#include "ime/base/logging_p.h"

namespace sorq {
namespace {

class FixedClock : public ClockImpl {
 public:
  // Eight hours is the same offset as the 28800 seconds below, so the local time printed is
  // 13:04:38 and the instant itself is 05:04:38 UTC.
  FixedClock() { SetFixedTimeZone(8 * 3600); }
  absl::Time NowTime() override {
    return absl::FromCivil(absl::CivilSecond(2023, 1, 13, 13, 4, 38), absl::FixedTimeZone(28800));
  }
};

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is set before the stream opens because opening writes a dated line at once. That
    // line is then cleared, so tests count from zero.
    Clock::SetClockForTest(&clock_);
    Logging::OpenStream("", [this](const std::string& line) { lines_.push_back(line); });
    lines_.clear();
  }
  void TearDown() override {
    // The flags go back first, because while logtostderr is set OpenStream leaves the sink as it
    // is, and this one points into the fixture.
    absl::SetFlag(&FLAGS_logtostderr, false);
    absl::SetFlag(&FLAGS_v, 0);
    Logging::OpenStream("", nullptr);
    Clock::SetClockForTest(nullptr);
  }

  static std::string Header() {
    return "2023-01-13 13:04:38 " + std::to_string(detail::CurrentProcessId()) + " " +
           std::to_string(detail::CurrentThreadId());
  }
  // Takes the line of the log statement itself, not of the check.
  std::string Prefix(int line) const {
    return Header() + " " + __FILE__ + "(" + std::to_string(line) + ") ";
  }

  FixedClock clock_;
  std::vector<std::string> lines_;
};

TEST_F(LoggingTest, LineHeaderIsTheClocksLocalTimeAndTheIds) {
  EXPECT_EQ(Logging::LineHeader(), Header());
}

TEST_F(LoggingTest, LineHeaderUsesNineHoursWhenTheZoneFellBack) {
  // A null zone gives the fallback of nine hours: 05:04:38 UTC becomes 14:04:38.
  clock_.SetFixedTimeZone(LocalOffsetSeconds(nullptr));
  EXPECT_EQ(Logging::LineHeader().substr(0, 20), "2023-01-13 14:04:38 ");
}

TEST_F(LoggingTest, OpenStreamWritesTheCreatedLineFirst) {
  std::vector<std::string> fresh;
  Logging::OpenStream("ignored.log", [&](const std::string& line) { fresh.push_back(line); });
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0], "Log file created at: " + Header() + "\n");
  EXPECT_TRUE(lines_.empty()) << "the new sink replaced the old one";
}

TEST_F(LoggingTest, StatementsCarryFileLineSeverityAndCondition) {
  const int result = 2;
  // The statements below are found by their distance from this line, so a line added between them
  // shifts the expected numbers.
  const int base = __LINE__;
  LOG(INFO) << "plain " << 1;
  LOG(WARNING) << "pid is 0. ignored";
  LOG_IF(ERROR, result <= 32) << "ShellExecute failed."
                              << ", error:" << result;
  // A false condition writes nothing, which is why three lines are expected from four statements.
  LOG_IF(ERROR, result > 32) << "not written";
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[0], Prefix(base + 1) + "LOG(INFO) plain 1\n");
  EXPECT_EQ(lines_[1], Prefix(base + 2) + "LOG(WARNING) pid is 0. ignored\n");
  EXPECT_EQ(lines_[2],
            Prefix(base + 3) + "LOG(ERROR) [result <= 32] ShellExecute failed., error:2\n");
}

TEST_F(LoggingTest, VerboseStatementsFollowTheLargerLevel) {
  VLOG(1) << "hidden";
  EXPECT_TRUE(lines_.empty());
  EXPECT_TRUE(VLOG_IS_ON(0));
  EXPECT_FALSE(VLOG_IS_ON(1));

  absl::SetFlag(&FLAGS_v, 1);
  // Must stay directly above the statement it numbers.
  const int line = __LINE__ + 1;
  VLOG(1) << "server path: "
          << "a b";
  VLOG(2) << "still hidden";
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], Prefix(line) + "LOG(INFO) [VLOG_IS_ON(1)] server path: a b\n");
}

TEST_F(LoggingTest, LogToStderrBypassesTheSinkAndKeepsIt) {
  absl::SetFlag(&FLAGS_logtostderr, true);
  ::testing::internal::CaptureStderr();
  LOG(ERROR) << "to stderr";
  // With the flag set, this call writes its created line to stderr and does not install the new
  // sink, which would fail the test if called.
  Logging::OpenStream("", [](const std::string&) { ADD_FAILURE() << "sink must stay"; });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(lines_.empty());
  EXPECT_NE(err.find("LOG(ERROR) to stderr\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Log file created at: "), std::string::npos) << err;

  absl::SetFlag(&FLAGS_logtostderr, false);
  LOG(INFO) << "back";
  ASSERT_EQ(lines_.size(), 1u) << "the sink from before the switch is still installed";
  EXPECT_NE(lines_[0].find("LOG(INFO) back\n"), std::string::npos);
}

TEST_F(LoggingTest, DebugStatementsWriteNothing) {
  // A disabled debug statement writes nothing even at ERROR.
  DLOG(ERROR) << "never";
  DLOG(INFO) << 5;
  EXPECT_TRUE(lines_.empty());
}

TEST_F(LoggingTest, NoSinkDropsLines) {
  Logging::OpenStream("", nullptr);
  LOG(ERROR) << "dropped";
  EXPECT_TRUE(lines_.empty());
}

// The error example at line 187.
TEST_F(LoggingTest, ErrorExampleLine) {
#line 187
  LOG(ERROR) << "Unknown status: " << 3;
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], Prefix(187) + "LOG(ERROR) Unknown status: 3\n");
}

}  // namespace
}  // namespace sorq
