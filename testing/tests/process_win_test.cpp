// A test's folder owns the programs that run from it: they end with it, others do not, and a
// program still running when its folder goes fails the test that left it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/process_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"

#include "platform/win32.h"

namespace pavoke::testing {
namespace {

struct Child {
  std::filesystem::path program;
  StartedProcess process;
};

void StartChild(const std::filesystem::path& folder, Child* child) {
  child->program = folder / "child.exe";
  std::filesystem::copy_file(PAVOKE_TESTING_SLEEPER_MODULE, child->program);
  std::u16string command = u"\"" + WinPath(child->program) + u"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &si, &pi);
  ASSERT_TRUE(ok) << GetLastError();
  child->process.process = pi.hProcess;
  child->process.thread = pi.hThread;
  child->process.pid = pi.dwProcessId;
}

bool Running(const Child& child) {
  return WaitForSingleObject(child.process.process, 0) == WAIT_TIMEOUT;
}

TEST(EndProcessesRunningFrom, EndsWhatRunsFromTheFolderAndNothingElse) {
  Child inside, beside;
  TempDir folder;
  TempDir other;
  std::filesystem::create_directories(folder.path() / "deeper");
  ASSERT_NO_FATAL_FAILURE(StartChild(folder.path() / "deeper", &inside));
  ASSERT_NO_FATAL_FAILURE(StartChild(other.path(), &beside));
  ASSERT_TRUE(Running(inside));
  ASSERT_TRUE(Running(beside));

  const std::vector<std::string> ended = EndProcessesRunningFrom(folder.path());
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_NE(ended[0].find("deeper\\child.exe"), std::string::npos) << ended[0];
  EXPECT_FALSE(Running(inside));
  EXPECT_TRUE(Running(beside));
  // A folder whose name only begins like the other's owns nothing of it.
  std::filesystem::path prefix = other.path();
  prefix += "x";
  EXPECT_TRUE(EndProcessesRunningFrom(prefix).empty());
  EXPECT_TRUE(Running(beside));
  EXPECT_TRUE(EndProcessesRunningFrom(other.path()).size() == 1u);
  EXPECT_FALSE(Running(beside));
}

DWORD WINAPI EndWhenAsked(void* param) {
  auto* child = static_cast<Child*>(param);
  TerminateProcess(child->process.process, 0);
  return 0;
}

// A program on its way out while the folder goes (a reporter that has just let its crashed
// program go) is not one left running: it gets the grace to end by itself.
TEST(EndProcessesRunningFrom, AProgramEndingWithinTheGraceIsNotEnded) {
  Child leaving;
  TempDir folder;
  ASSERT_NO_FATAL_FAILURE(StartChild(folder.path(), &leaving));
  ASSERT_TRUE(Running(leaving));
  HANDLE thread = CreateThread(nullptr, 0, &EndWhenAsked, &leaving, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(EndProcessesRunningFrom(folder.path(), ScaledMs(20000)).empty());
  EXPECT_FALSE(Running(leaving));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

TEST(TempDir, AProgramLeftRunningFailsTheTestByNameAndIsEnded) {
  Child left;
  EXPECT_NONFATAL_FAILURE(
      {
        TempDir folder;
        StartChild(folder.path(), &left);
        ASSERT_TRUE(Running(left));
      },
      "\\child.exe");
  EXPECT_FALSE(Running(left));
  // What the test ended itself fails nothing.
  Child ended;
  {
    TempDir folder;
    ASSERT_NO_FATAL_FAILURE(StartChild(folder.path(), &ended));
    TerminateProcess(ended.process.process, 0);
    ASSERT_EQ(WaitForSingleObject(ended.process.process, ScaledMs(10000)), WAIT_OBJECT_0);
  }
}

}  // namespace
}  // namespace pavoke::testing
