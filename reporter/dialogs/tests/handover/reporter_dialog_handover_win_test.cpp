// crashdesk_64.exe handed a block that does not ask for silence: the dumps are
// written and the crashed process released, then the report dialog 131 shows in the reporter's
// own process; its Cancel ends the report without a restart.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/crash/block/crash_block.h"
#include "app/crash/block/reporter_command.h"
#include "platform/win32.h"
#include "reporter/dialogs/report_layout.h"
#include "reporter/dialogs/tests/dialog_test_support_win.h"
#include "testing/process_win.h"
#include "testing/test_support.h"

namespace pavoke::reporter {
namespace {

namespace fs = std::filesystem;
namespace id = report_id;

TEST(ReporterDialogHandOver, ANonSilentBlockShowsDialog131AfterTheReleaseAndCancelEndsIt) {
  pavoke::testing::TempDir temp;
  const fs::path install = temp.path() / "install";
  fs::create_directories(install);
  fs::copy_file(PAVOKE_REPORTER_PE, install / "crashdesk_64.exe");

  const app::CrashBlockStrings strings{u"PavokeTool", u"Tolmak输入法", u"", u"", u"C:\\app.exe"};
  std::vector<uint8_t> bytes(app::CrashBlockSize(strings));
  auto* block = reinterpret_cast<app::CrashReportBlock*>(bytes.data());
  app::WriteCrashBlockStrings(block, strings);
  block->Flags = app::kCrashFlagNoRestart | app::kCrashFlagHideRestartBox;

  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  const std::u16string reporter = pavoke::testing::WinPath(install / "crashdesk_64.exe");
  char16_t command_line[512];
  app::FormatReporterCommandLine(command_line, 512, reporter.c_str(), event, self, bytes.data(),
                                 GetCurrentProcessId(), nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  const DWORD start = GetTickCount();
  ASSERT_TRUE(CreateProcessW(reporter.c_str(), command_line, nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &started));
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
  EXPECT_NE(GetDlgItem(dialog, id::kFileList), nullptr);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, id::kRestart)));
  EXPECT_FALSE(dialog_testing::Screenshot("reporter_dialog_131").empty());

  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  std::printf("ended after %lu ms\n", static_cast<unsigned long>(GetTickCount() - start));
  DWORD code = 1;
  GetExitCodeProcess(started.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
  CloseHandle(event);
  CloseHandle(self);
}

}  // namespace
}  // namespace pavoke::reporter
