// A test's folder owns the programs that run from it: they end with it, others do not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/process_win.h"
#include "testing/test_support.h"

#include "platform/win32.h"

namespace pavoke::testing {
namespace {

// Started by the case below: waits until it is ended.
TEST(ProcessChild, WaitsUntilEnded) {
  if (GetEnvironmentVariableW(u"PAVOKE_PROCESS_CHILD", nullptr, 0) == 0) GTEST_SKIP();
  Sleep(INFINITE);
}

struct Child {
  std::filesystem::path program;
  StartedProcess process;
};

void StartChild(const std::filesystem::path& folder, Child* child) {
  child->program = folder / "child.exe";
  std::filesystem::copy_file(PAVOKE_TESTING_TESTS_MODULE, child->program);
  SetEnvironmentVariableW(u"PAVOKE_PROCESS_CHILD", u"1");
  std::u16string command =
      u"\"" + WinPath(child->program) + u"\" --gtest_filter=ProcessChild.WaitsUntilEnded";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &si, &pi);
  SetEnvironmentVariableW(u"PAVOKE_PROCESS_CHILD", nullptr);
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
  {
    TempDir folder;
    TempDir other;
    std::filesystem::create_directories(folder.path() / "deeper");
    ASSERT_NO_FATAL_FAILURE(StartChild(folder.path() / "deeper", &inside));
    ASSERT_NO_FATAL_FAILURE(StartChild(other.path(), &beside));
    ASSERT_TRUE(Running(inside));
    ASSERT_TRUE(Running(beside));

    EXPECT_EQ(EndProcessesRunningFrom(folder.path()), 1);
    EXPECT_FALSE(Running(inside));
    EXPECT_TRUE(Running(beside));
    // A folder whose name only begins like the other's owns nothing of it.
    std::filesystem::path prefix = other.path();
    prefix += "x";
    EXPECT_EQ(EndProcessesRunningFrom(prefix), 0);
    EXPECT_TRUE(Running(beside));
  }
  // The other folder went at the end of the scope, and its program with it.
  EXPECT_FALSE(Running(beside));
}

}  // namespace
}  // namespace pavoke::testing
