// crashdesk_64.exe handed a block that does not ask for silence: the dumps are
// written and the crashed process released, then the report dialog 131 shows in the reporter's
// own process; its Cancel ends the report without a restart.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/crash/block/crash_block.h"
#include "app/crash/block/reporter_command.h"
#include "platform/win32.h"
#include "reporter/dialogs/report_layout.h"
#include "reporter/dialogs/tests/dialog_test_support_win.h"
#include "testing/process_win.h"
#include "testing/stand_in_journal.h"
#include "testing/test_support.h"

namespace pavoke::reporter {
namespace {

namespace fs = std::filesystem;
namespace id = report_id;

// The test process plays the crashed one: it owns the block, the event and a handle to itself,
// starts the reporter with them and then watches it from outside through its window, the event and
// its exit code.
TEST(ReporterDialogHandOver, ANonSilentBlockShowsDialog131AfterTheReleaseAndCancelEndsIt) {
  pavoke::testing::TempDir temp;
  const fs::path install = temp.path() / "install";
  fs::create_directories(install);
  fs::copy_file(PAVOKE_REPORTER_PE, install / "crashdesk_64.exe");

  const app::CrashBlockStrings strings{u"PavokeTool", u"Tolmak输入法", u"", u"", u"C:\\app.exe"};
  // The buffer is sized for the header and its strings together. The command line carries its
  // address and this process's id, so the vector must not be resized or freed while the reporter
  // runs.
  std::vector<uint8_t> bytes(app::CrashBlockSize(strings));
  auto* block = reinterpret_cast<app::CrashReportBlock*>(bytes.data());
  app::WriteCrashBlockStrings(block, strings);
  block->Flags = app::kCrashFlagNoRestart | app::kCrashFlagHideRestartBox;

  // The TRUE makes the event inheritable, which the child needs for the handle value on its
  // command line to mean anything. The event is manual-reset, so a wait does not use up the
  // signal.
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  HANDLE self = nullptr;
  // GetCurrentProcess returns a pseudo-handle that would mean the reporter itself once used there.
  // Duplicating it gives a real, inheritable handle to this process.
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  const std::u16string reporter = pavoke::testing::WinPath(install / "crashdesk_64.exe");
  char16_t command_line[512];
  // CreateProcessW may write to the command line it is given, so it is built in a local array and
  // not in a constant string.
  app::FormatReporterCommandLine(command_line, 512, reporter.c_str(), event, self, bytes.data(),
                                 GetCurrentProcessId(), nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  const DWORD start = GetTickCount();
  // The fifth argument, TRUE, lets the reporter inherit the event and the process handle.
  ASSERT_TRUE(CreateProcessW(reporter.c_str(), command_line, nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &started))
      << "CreateProcessW failed: " << GetLastError();
  // #32770 is the window class Windows gives to dialogs, so this finds the reporter's dialog by
  // process and class without knowing its title.
  auto dialog = static_cast<HWND>(
      pavoke::testing::WaitForProcessWindow(started.dwProcessId, u"#32770", 120000));
  ASSERT_NE(dialog, nullptr);
  std::printf("dialog after %lu ms\n", static_cast<unsigned long>(GetTickCount() - start));
  dialog_testing::WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }, 10000);
  // The crashed process is released before the dialog shows.
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  for (int control : {id::kOk, id::kSend, id::kDescription, id::kHash, id::kDetailsToggle}) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, control))) << control;
  }
  // The list only has to exist. Whether it is visible before the details are opened is not
  // checked.
  EXPECT_NE(GetDlgItem(dialog, id::kFileList), nullptr);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, id::kRestart)));
  EXPECT_FALSE(dialog_testing::Screenshot(dialog, "reporter_dialog_131").empty());

  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  std::printf("ended after %lu ms\n", static_cast<unsigned long>(GetTickCount() - start));
  // Starting from 1 makes the check below fail if the exit code cannot be read.
  DWORD code = 1;
  GetExitCodeProcess(started.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
  CloseHandle(event);
  CloseHandle(self);
}

// A loopback stand-in of stand-ins/ on a fixed port, stopped when the test ends.
class StandIn {
 public:
  // The quotes are split over two strings: the tail begins with the script's path and closes the
  // quote opened after the Python path. The result reads "python3" "script" --dir "folder"
  // arguments. The tail is widened byte by byte, which is right only for ASCII paths.
  StandIn(const fs::path& folder, const std::string& script, const std::string& arguments)
      : folder_(folder) {
    fs::create_directories(folder_);
    const std::string tail = (pavoke::testing::SourceDir() / "stand-ins" / script).string() +
                             "\" --dir \"" + folder_.string() + "\" " + arguments;
    port_ =
        pavoke::testing::StartPortServer(u"\"" + pavoke::testing::WinPath("/usr/bin/python3") +
                                             u"\" \"" + std::u16string(tail.begin(), tail.end()),
                                         folder_);
  }
  // A port of 0 counts as a server that never started, so there is nothing to stop.
  ~StandIn() {
    if (port_ != 0) pavoke::testing::StopPortServer(folder_);
  }
  int port() const { return port_; }
  fs::path journal() const { return folder_ / "journal.txt"; }

 private:
  fs::path folder_;
  int port_ = 0;
};

TEST(ReporterDialogHandOver, OkOnTheHelperToolOfferDownloadsTheToolFromItsHost) {
  pavoke::testing::TempDir temp;
  const fs::path install = temp.path() / "install";
  fs::create_directories(install);
  fs::copy_file(PAVOKE_REPORTER_PE, install / "crashdesk_64.exe");
  // The server offers the helper tool to every account; the download host serves a program
  // under the tool's name (unsigned: it is fetched and refused, never started).
  const fs::path cases = temp.path() / "cases.json";
  pavoke::testing::WriteFile(
      cases,
      R"({"cmd3": {"reply": "ack", "nRet": 0, "config": "<C><CT><FLAG>2</FLAG></CT></C>"}})");
  StandIn report(temp.path() / "report", "report_server/report_server.py",
                 "--cases \"" + cases.string() + "\" --port 18090 --idle-exit 120");
  ASSERT_EQ(report.port(), 18090);
  const fs::path served = temp.path() / "served" / "site_media";
  fs::create_directories(served);
  fs::copy_file("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/hostname.exe",
                served / "ZIVovurerIzava.exe");
  // The root is the parent of site_media, so a request for /site_media/ZIVovurerIzava.exe reaches
  // the file copied above.
  StandIn download(temp.path() / "download", "download_server/download_server.py",
                   "--root \"" + served.parent_path().string() + "\" --port 8080 --idle-exit 120");
  ASSERT_EQ(download.port(), 8080);

  const app::CrashBlockStrings strings{u"PavokeTool", u"Tolmak输入法", u"", u"", u"C:\\app.exe"};
  std::vector<uint8_t> bytes(app::CrashBlockSize(strings));
  auto* block = reinterpret_cast<app::CrashReportBlock*>(bytes.data());
  app::WriteCrashBlockStrings(block, strings);
  block->Flags = app::kCrashFlagNoRestart | app::kCrashFlagHideRestartBox;
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  HANDLE self = nullptr;
  // As in the test above, the child needs a real, inheritable handle in place of the
  // pseudo-handle.
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  const std::u16string reporter = pavoke::testing::WinPath(install / "crashdesk_64.exe");
  char16_t command_line[512];
  app::FormatReporterCommandLine(command_line, 512, reporter.c_str(), event, self, bytes.data(),
                                 GetCurrentProcessId(), nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(reporter.c_str(), command_line, nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &started))
      << "CreateProcessW failed: " << GetLastError();
  auto dialog = static_cast<HWND>(
      pavoke::testing::WaitForProcessWindow(started.dwProcessId, u"#32770", 120000));
  ASSERT_NE(dialog, nullptr);
  // The acknowledgement has come once the summary is journalled and a moment has passed for
  // timer 200; OK acts on the offer box, ticked from the start: the window may be found before
  // its initialisation has ticked it.
  EXPECT_TRUE(dialog_testing::WaitUntil(
      [&] {
        return !pavoke::testing::JournalEvents(report.journal(), "cmd3").empty() &&
               IsDlgButtonChecked(dialog, id::kOffer) == BST_CHECKED;
      },
      30000));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  // The reporter's exit is awaited before the journal is read, so a request it made is not missed
  // for being late.
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 120000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 1;
  GetExitCodeProcess(started.hProcess, &code);
  EXPECT_EQ(code, 0u);
  const auto gets = pavoke::testing::JournalEvents(download.journal(), "get");
  // Asserted, not expected, because the lines below index the first entry. Exactly one request
  // also rules out a retry.
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].at("path"), "/site_media/ZIVovurerIzava.exe");
  EXPECT_EQ(gets[0].at("status"), "200");
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
  CloseHandle(event);
  CloseHandle(self);
}

}  // namespace
}  // namespace pavoke::reporter
