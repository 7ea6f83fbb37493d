/*
 * Starts, waits for and fails to start real Windows processes, and checks both the result and the
 * log line that explains it. The system's cmd.exe serves as the child program: copied and run for
 * the spawn test, or held suspended where a test needs a process that won't end by itself. Log
 * captures are made before the call under test, since some outcomes with different results share a
 * message.
 */
#include "ime/base/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ime/base/util.h"
#include "platform/win32.h"
#include "testing/sorq_log_capture.h"
#include "testing/test_support.h"
#include "testing/wait.h"

namespace sorq {
namespace {

using pavoke::testing::SorqLogCapture;
using pavoke::testing::TempDir;

std::string Utf8(const std::u16string& text) {
  std::string out;
  Util::WideToUtf8(text.c_str(), &out);
  return out;
}

std::string SystemCmd() {
  char16_t dir[MAX_PATH];
  GetSystemDirectoryW(dir, MAX_PATH);
  return Utf8(dir) + "\\cmd.exe";
}

// A child that exists but never runs: suspended until the test ends it.
struct SuspendedChild {
  explicit SuspendedChild(SECURITY_ATTRIBUTES* security = nullptr) {
    // CreateProcessW may write into its command line, so it gets the string's own buffer. With no
    // application name given, the quoted first word selects the program.
    std::u16string line = u"\"" + Util::Utf8ToWide(SystemCmd()) + u"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    started =
        CreateProcessW(nullptr, line.data(), security, nullptr, FALSE,
                       CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    if (!started) std::fprintf(stderr, "CreateProcessW of cmd failed: %lu\n", GetLastError());
  }
  ~SuspendedChild() {
    if (!started) return;
    // TerminateProcess only starts the ending, so the wait gives the child up to five seconds to
    // be gone before its handles are closed.
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 5000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  BOOL started = FALSE;
  PROCESS_INFORMATION info = {};
};

TEST(Process, CommandLineQuotesThePathAndAddsArgumentsAfterABlank) {
  EXPECT_EQ(Process::QuotedCommandLine("C:\\a b\\t.exe", ""), u"\"C:\\a b\\t.exe\"");
  EXPECT_EQ(Process::QuotedCommandLine("C:\\a b\\t.exe", "--mode=x y"),
            u"\"C:\\a b\\t.exe\" --mode=x y");
  // An empty path still gets its pair of quotes, so the arguments can't slip into the program's
  // place.
  EXPECT_EQ(Process::QuotedCommandLine("", "--x"), u"\"\" --x");
}

TEST(Process, OpenBrowserRefusesEverythingButHttpAndHttps) {
  for (const char* url : {"HTTP://example.com/", "Https://example.com/", "mailto:a@example.com",
                          "ftp://example.com/", "file:///C:/windows/win.ini", "", "http:/x"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(Process::OpenBrowser(url));
  }
}

TEST(Process, SpawnProcessStartsAProgramWhosePathHasBlanks) {
  TempDir dir;
  const auto folder = dir.path() / "a folder with blanks";
  std::filesystem::create_directories(folder);
  // Blanks stand in both the folder and the file name. Without quotes, CreateProcessW would try
  // shorter paths cut at a blank first.
  const std::string program = Utf8(pavoke::testing::WinPath(folder / "my cmd.exe"));
  ASSERT_TRUE(
      CopyFileW(Util::Utf8ToWide(SystemCmd()).c_str(), Util::Utf8ToWide(program).c_str(), FALSE));
  const auto marker = dir.path() / "ran.txt";
  ASSERT_TRUE(Process::SpawnProcess(
      program, "/c echo ran>\"" + Utf8(pavoke::testing::WinPath(marker)) + "\""));
  // SpawnProcess does not wait for the child: wait for its whole mark, which it may still be
  // writing when the file appears.
  EXPECT_TRUE(pavoke::testing::WaitFor("the child's mark", std::chrono::seconds(10), [&] {
    // Just three characters are compared because echo adds a line end.
    return pavoke::testing::ReadFile(marker).substr(0, 3) == "ran";
  }));
}

TEST(Process, SpawnProcessOfAMissingProgramLogsTheError) {
  SorqLogCapture log;
  TempDir dir;
  EXPECT_FALSE(Process::SpawnProcess(Utf8(dir.win()) + "\\missing.exe", ""));
  // Error 2 is "file not found"; the line end in the text makes sure that the number is complete.
  EXPECT_TRUE(log.Contains("LOG(ERROR) Create process failed: 2\n")) << log.Dump();
}

TEST(Process, WaitProcessForNoProcessIsDone) {
  SorqLogCapture log;
  EXPECT_TRUE(Process::WaitProcess(0));
  EXPECT_TRUE(log.Has("WARNING", "pid is 0. ignored"));
  // Process ids are multiples of 4; this one is never handed out.
  EXPECT_TRUE(Process::WaitProcess(0x7FFFFFF1));
  // An id that belongs to no process counts as done, yet an error is logged.
  EXPECT_TRUE(log.Has("ERROR", "Cannot get handle id"));
}

TEST(Process, WaitProcessReportsAProcessThatOutlivesTheLimit) {
  SuspendedChild child;
  ASSERT_TRUE(child.started);
  SorqLogCapture log;
  // The suspended child can't exit by itself, so the 50 milliseconds are sure to run out.
  EXPECT_FALSE(Process::WaitProcess(child.info.dwProcessId, 50));
  EXPECT_TRUE(log.Has("ERROR",
                      std::to_string(child.info.dwProcessId) + " didn't terminate within 50 msec"));
  TerminateProcess(child.info.hProcess, 0);
  // The child's open handle keeps its id from being reused, so this waits for the same process.
  EXPECT_TRUE(Process::WaitProcess(child.info.dwProcessId, 5000));
}

TEST(Process, WaitProcessThatCannotBeOpenedIsNotDone) {
  // A process whose DACL grants nobody anything: it exists but cannot be waited for.
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  ACL acl;
  InitializeAcl(&acl, sizeof(acl), ACL_REVISION);
  // The list is present but has no entries, which denies everyone. Passing a null list instead
  // would grant everyone full access.
  SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE);
  SECURITY_ATTRIBUTES security = {sizeof(security), &sd, FALSE};
  SuspendedChild child(&security);
  ASSERT_TRUE(child.started);
  // An administrator's privileges may override the list, so the test first finds out whether
  // waiting is really denied here.
  HANDLE probe = OpenProcess(SYNCHRONIZE, FALSE, child.info.dwProcessId);
  if (probe != nullptr) {
    CloseHandle(probe);
    GTEST_SKIP() << "this system lets the owner wait on a process whose DACL is empty";
  }
  // Read before other calls can change the last error: it shows that access was denied, not that
  // the process is gone.
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SorqLogCapture log;
  // The log text is the same as for an id without a process, but the result is false, because this
  // process still exists.
  EXPECT_FALSE(Process::WaitProcess(child.info.dwProcessId, 50));
  EXPECT_TRUE(log.Has("ERROR", "Cannot get handle id"));
}

TEST(Process, ErrorDialogToolWithNoToolFolderFailsAndSaysSo) {
  SorqLogCapture log;
  EXPECT_FALSE(Process::ShowErrorDialogTool("server_shutdown"));
  // Two errors are expected: the general one from process creation and one that names the tool.
  EXPECT_TRUE(log.Contains("LOG(ERROR) Create process failed: ")) << log.Dump();
  EXPECT_TRUE(log.Has("ERROR", "cannot launch pavoke_tool.exe")) << log.Dump();
}

}  // namespace
}  // namespace sorq
