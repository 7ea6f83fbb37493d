// PavokeUpdate run once under Wine leaves a log file in the data folder's "log\" that decodes
// to its start line between the appender's open and close lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/program_log_win.h"
#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"

namespace {

using pavoke::testing::LogLine;

TEST(PavokeUpdateLog, OneRunLeavesADecodableLogWithItsStartLine) {
  // Ends the test before DeleteProgramLogs when the folder path is empty or no longer than four
  // characters.
  ASSERT_GT(pavoke::app_testing::ProgramLogFolder().size(), 4u);
  pavoke::app_testing::DeleteProgramLogs();

  pavoke::testing::StartedProcess program;
  ASSERT_TRUE(pavoke::testing::StartProgram(
      pavoke::testing::WinPath(pavoke::testing::InstallBin() / "PavokeUpdate.exe"), &program));
  ASSERT_NE(pavoke::testing::WaitForProcessWindow(program.pid, u"PavokeEventDispatchWnd", 20000),
            nullptr);
  ASSERT_TRUE(PostThreadMessageW(program.tid, WM_QUIT, 0, 0));
  // The logs are read once the process has ended, because the close line is expected among them.
  ASSERT_EQ(WaitForSingleObject(program.process, 20000), WAIT_OBJECT_0);

  ASSERT_FALSE(pavoke::app_testing::ProgramLogFiles().empty());
  std::vector<std::string> errors;
  const std::vector<LogLine> lines = pavoke::app_testing::ProgramLogLines(&errors);
  // The message is built only on failure, so front() is not called on an empty vector.
  EXPECT_TRUE(errors.empty()) << errors.front();

  int open_at = -1, start_at = -1, close_at = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const LogLine& l = lines[i];
    // The first open and start lines count, but the last close line does. Matches at 0, 3 and 9
    // pass as 3 > 0 and 9 > 3; a line that is missing leaves its index at -1 and fails its check.
    if (open_at < 0 && l.body.rfind("^^^^^^^^^^", 0) == 0) open_at = i;
    if (l.body.rfind("$$$$$$$$$$", 0) == 0) close_at = i;
    if (start_at < 0 && l.tag == "QV_PAVOKEPavokeUpdate" && l.function == "wWinMain" &&
        l.body == "start") {
      EXPECT_EQ(l.level, 'I');
      start_at = i;
    }
  }
  EXPECT_GE(open_at, 0) << "the appender's open line";
  EXPECT_GT(start_at, open_at);
  EXPECT_GT(close_at, start_at) << "the appender's close line";
}

}  // namespace
