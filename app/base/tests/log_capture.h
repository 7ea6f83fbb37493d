// Captures the lines that reach the logger's appender hook, with the logger enabled for every
// level, a fake throttle clock and the logger-ready marker set.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/log_p.h"
#include "log/qlog.h"

namespace pavoke::app::testing {

struct CapturedLine {
  int32_t level;
  std::string tag, file, function;
  int32_t line;
  std::string text;
  kesk::qlog::LogEntryInfo info;
};

class LogCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    now_ = 1700000000;
    lines_ = &captured_;
    count_ = 0;
    previous_output_ = kesk::qlog::logger_set_output(&Capture);
    kesk::qlog::logger_set_level(kesk::qlog::Verbose);
    previous_clock_ = detail::SetLogClock(&Now);
    detail::LogReadyMarker().store(&captured_);
  }
  void TearDown() override {
    detail::LogReadyMarker().store(nullptr);
    detail::SetLogClock(previous_clock_);
    kesk::qlog::logger_set_level(kesk::qlog::None);
    kesk::qlog::logger_set_output(previous_output_);
    lines_ = nullptr;
  }

  // Keeps only a count from now on (for runs of millions of lines).
  static void CountOnly() { lines_ = nullptr; }

  static int64_t Now() { return now_; }
  static void Capture(const kesk::qlog::LogEntryInfo* info, const char* text) {
    ++count_;
    if (!lines_) return;
    auto or_empty = [](const char* s) { return std::string(s ? s : ""); };
    lines_->push_back(CapturedLine{info->level, or_empty(info->tag), or_empty(info->filename),
                                   or_empty(info->func_name), info->line, or_empty(text), *info});
  }

  static inline int64_t now_ = 0;
  static inline size_t count_ = 0;
  static inline std::vector<CapturedLine>* lines_ = nullptr;
  std::vector<CapturedLine> captured_;

 private:
  kesk::qlog::LogAppenderFunc previous_output_ = nullptr;
  detail::LogClock previous_clock_ = nullptr;
};

}  // namespace pavoke::app::testing
