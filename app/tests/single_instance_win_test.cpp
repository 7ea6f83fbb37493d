/*
 * Starts the installed program, waits for its window, then runs the same executable again. The
 * second run must end by itself with code 0 while the first keeps running, and a quit message to
 * the first one's thread must then end it with code 0.
 */
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"

namespace {

using pavoke::testing::StartedProcess;

TEST(PavokeUpdate, SecondInstanceExitsAtOnceAndQuitEndsTheFirst) {
  const std::u16string exe =
      pavoke::testing::WinPath(pavoke::testing::InstallBin() / "PavokeUpdate.exe");
  StartedProcess first;
  ASSERT_TRUE(pavoke::testing::StartProgram(exe, &first));
  ASSERT_NE(pavoke::testing::WaitForProcessWindow(first.pid, u"PavokeEventDispatchWnd", 20000),
            nullptr);

  const auto second = pavoke::testing::RunProcess(u"\"" + exe + u"\"", 10000);
  ASSERT_TRUE(second.started);
  EXPECT_FALSE(second.timed_out);
  EXPECT_EQ(second.exit_code, 0u);
  EXPECT_EQ(WaitForSingleObject(first.process, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the running instance must not be disturbed";

  ASSERT_TRUE(PostThreadMessageW(first.tid, WM_QUIT, 0, 0));
  ASSERT_EQ(WaitForSingleObject(first.process, 20000), WAIT_OBJECT_0);
  // Starts at 1 so that a failed GetExitCodeProcess cannot pass for a clean exit.
  DWORD code = 1;
  GetExitCodeProcess(first.process, &code);
  EXPECT_EQ(code, 0u);
}

}  // namespace
