/*
 * Checks the text of a log line and the route from a formatted call to a replaceable sink,
 * including where long messages are cut.
 */
#include <gtest/gtest.h>

#include "ui/qvRender/log_print.h"

#include <string>

namespace qvr {
namespace {

TEST(LogPrint, LineFormatAndLevelLetters) {
  const detail::LogTime t{2026, 3, 4, 5, 6, 7, 8};
  // Minutes and seconds are padded to two digits, milliseconds to three and the number 42 to five,
  // but date and hour are not.
  EXPECT_EQ(detail::FormatLogLine(t, 42, 2, "CTextViewUI", "laid out"),
            "(2026-3-4:5:06:07:008 00042)-i/CTextViewUI:laid out\n");
  const char* letters = "vdiwe";
  for (int level = 0; level < 10; ++level) {
    // Levels past 4 wrap round, so 7 gives 'i' again.
    const std::string line = detail::FormatLogLine(t, 1, level, "T", "m");
    EXPECT_EQ(line[line.find(")-") + 2], letters[level % 5]) << level;
  }
  // A long message is cut to the line buffer.
  const std::string huge(6000, 'x');
  // The 5,095 characters include the prefix.
  EXPECT_EQ(detail::FormatLogLine(t, 1, 0, "T", huge.c_str()).size(), 5095u);
}

struct Recorder : LogSink {
  void write(int level, const char* file, unsigned line, const char* function, const char* tag,
             const char* message) override {
    got = std::to_string(level) + "|" + file + "|" + std::to_string(line) + "|" + function + "|" +
          tag + "|" + message;
    length = std::string(message).size();
  }
  // Copies the text, so nothing depends on the sink's pointers after write returns.
  std::string got;
  size_t length = 0;
};

TEST(LogPrint, ReplacementSinkGetsTheFormattedMessage) {
  Recorder r;
  SetLogSink(&r);
  LogPrint(2, "view.cpp", 17, "lumo::CTextViewUI::MakeTextLayout", "CTextViewUI", "w=%d %s", 300,
           "ok");
  EXPECT_EQ(r.got, "2|view.cpp|17|lumo::CTextViewUI::MakeTextLayout|CTextViewUI|w=300 ok");
  const std::string huge(5000, 'y');
  LogPrint(0, "f", 1, "g", "t", "%s", huge.c_str());
  EXPECT_EQ(r.length, 4095u);  // the 4,096-byte message buffer
  // The recorder is a local, so it must be unregistered before it goes out of scope.
  SetLogSink(nullptr);
}

}  // namespace
}  // namespace qvr
