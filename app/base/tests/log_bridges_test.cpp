/*
 * Feeds the three bridges, from the key-value store, the stream logging and the business callback,
 * and compares the captured lines with the expected level, tag and text. Foreign text may contain
 * braces and percent signs, so the cases insist that it arrives unformatted. The fixture opens the
 * logger for every level; cases about filtering raise the level themselves.
 */
#include "app/base/log_bridges.h"

#include <gtest/gtest.h>

#include "app/base/log.h"
#include "app/base/tests/log_capture.h"
#include "ime/base/logging.h"

namespace pavoke::app {
namespace {

using testing::LogCaptureTest;

class LogBridgeTest : public LogCaptureTest {};

// Levels 1, 2 and 3 become Info, Warning and Error. Numbers such as 9 and -1 are still logged as
// Info, marked "level N" with a literal N, so the number itself is lost.
TEST_F(LogBridgeTest, StoreLevelsMapToLoggerLevelsAndPatterns) {
  struct Case {
    int store_level;
    int32_t level;
    const char* text;
  } const cases[] = {
      {1, kLogInfo, "<a.cpp:7::f> x"},          {2, kLogWarning, "<a.cpp:7::f> x"},
      {3, kLogError, "<a.cpp:7::f> x"},         {9, kLogInfo, "level N <a.cpp:7::f> x"},
      {-1, kLogInfo, "level N <a.cpp:7::f> x"},
  };
  for (const Case& c : cases) {
    captured_.clear();
    QVKVLogHandler(c.store_level, "a.cpp", 7, "f", "x");
    ASSERT_EQ(captured_.size(), 1u) << c.store_level;
    EXPECT_EQ(captured_[0].level, c.level) << c.store_level;
    EXPECT_EQ(captured_[0].text, c.text) << c.store_level;
    EXPECT_EQ(captured_[0].tag, "QV_PAVOKEQVKV");
    EXPECT_EQ(captured_[0].function, "QVKVLogHandler");
  }
  captured_.clear();
  QVKVLogHandler(0, "a.cpp", 7, "f", "debug");
  EXPECT_TRUE(captured_.empty()) << "store debug lines are not logged";
}

TEST_F(LogBridgeTest, StoreMessagesWithFormatCharactersArriveUnchanged) {
  // The message would change, or fail to format, if it were ever used as a printf-style or
  // brace-style pattern.
  QVKVLogHandler(3, "QVKV_IO.cpp", 120, "loadFromFile", "file [C:\\%s{}] not valid 100%");
  ASSERT_EQ(captured_.size(), 1u);
  EXPECT_EQ(captured_[0].text, "<QVKV_IO.cpp:120::loadFromFile> file [C:\\%s{}] not valid 100%");
}

TEST_F(LogBridgeTest, StoreHandlerAsksForItsOwnLevel) {
  // With Error as the threshold, store level 2 (Warning) and the odd level 9 (Info) are both held
  // back, while 3 passes.
  kesk::qlog::logger_set_level(kesk::qlog::Error);
  QVKVLogHandler(2, "a.cpp", 1, "f", "warning");
  QVKVLogHandler(9, "a.cpp", 1, "f", "odd");
  EXPECT_TRUE(captured_.empty());
  QVKVLogHandler(3, "a.cpp", 1, "f", "error");
  EXPECT_EQ(captured_.size(), 1u);
}

TEST_F(LogBridgeTest, StreamLinesBecomeInfoLinesUnchanged) {
  SorqLogSink("key { a: 1 } 50% %d\n");
  ASSERT_EQ(captured_.size(), 1u);
  EXPECT_EQ(captured_[0].level, kLogInfo);
  EXPECT_EQ(captured_[0].tag, "QV_PAVOKEPavokeUpdate");
  EXPECT_EQ(captured_[0].text, "key { a: 1 } 50% %d\n");
}

TEST_F(LogBridgeTest, StreamStatementsReachTheLoggerThroughTheSink) {
  sorq::Logging::OpenStream("", &SorqLogSink);
  LOG(ERROR) << "Unknown status: " << 3 << " {} %s";
  // Detaches the sink, so that later stream statements in this process no longer reach the bridge.
  // Opening the stream already logged a "created at" line, which is why one statement leaves two
  // captured lines.
  sorq::Logging::OpenStream("", nullptr);
  ASSERT_EQ(captured_.size(), 2u);
  EXPECT_EQ(captured_[0].text.rfind("Log file created at: ", 0), 0u);
  EXPECT_EQ(captured_[1].level, kLogInfo) << "the code base's severity is not carried over";
  const std::string& text = captured_[1].text;
  EXPECT_NE(text.find(") LOG(ERROR) Unknown status: 3 {} %s\n"), std::string::npos) << text;
}

TEST_F(LogBridgeTest, BusinessTextsAreInfoLinesAfterAColon) {
  const struct {
    const char* text;
    const char* logged;
  } cases[] = {
      {"net ok", " : net ok"},
      {"100% {} %s", " : 100% {} %s"},
      {nullptr, " : "},
  };
  for (const auto& c : cases) {
    captured_.clear();
    // A null text must not crash the bridge: it logs the bare " : " prefix.
    log_callback(nullptr, c.text);
    ASSERT_EQ(captured_.size(), 1u);
    EXPECT_EQ(captured_[0].text, c.logged);
    EXPECT_EQ(captured_[0].level, kLogInfo);
    EXPECT_EQ(captured_[0].tag, "QV_PAVOKEUtilWindow");
    EXPECT_EQ(captured_[0].function, "log_callback");
  }
  kesk::qlog::logger_set_level(kesk::qlog::Warning);
  captured_.clear();
  log_callback(nullptr, "quiet");
  EXPECT_TRUE(captured_.empty());
}

}  // namespace
}  // namespace pavoke::app
