// The installed PavokeUpdate at the end of the session, as a log-off or a shut-down brings it
// (wineboot ending the session, or WM_ENDSESSION broadcast to every window): it answers the
// query at once, ends through its orderly shut-down with 0 and no signal, and leaves its log
// closed after its last line, its store readable and no crash behind. The program runs as a
// Linux process of its own, so that a signal ending it shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/base/qvkv_utils.h"
#include "app/tests/program_log_win.h"
#include "ime/base/product_paths.h"
#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"
#include "testing/unix_process.h"
#include "testing/wait.h"

namespace {

using pavoke::testing::LogLine;
using pavoke::testing::UnixProcess;

constexpr char kSessionEndsLine[] = "the session ends";

enum class Ender { kWinebootEndSession, kWinebootShutDown, kBroadcast };

struct EnderCase {
  Ender ender;
  const char* name;
  uint64_t account;  // the business library's account number in this run
};

// Names the case in the test list.
void PrintTo(const EnderCase& c, std::ostream* os) { *os << c.name; }

std::u16string DataFolder() { return pavoke::ime::GetDataDirectory().ToStdWString(); }

void DeleteMatching(const std::u16string& folder, const std::u16string& pattern) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + pattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    DeleteFileW((folder + reinterpret_cast<const char16_t*>(found.cFileName)).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// The hub window of the one program that runs (these cases run alone).
HWND FindHub() { return FindWindowW(u"UtilWindow", nullptr); }

// The installed program started, its hub window and its process, opened with `access`.
struct Started {
  HWND hub = nullptr;
  DWORD pid = 0;
  HANDLE process = nullptr;
};
// Returns once the about window is up: it comes after the hub's "windowinit", which stores the
// account.
void StartProgram(UnixProcess& program, DWORD access, Started* started) {
  ASSERT_TRUE(
      program.Start({"wine", (pavoke::testing::InstallBin() / "PavokeUpdate.exe").string()}));
  ASSERT_TRUE(pavoke::testing::WaitFor("the hub window", std::chrono::seconds(20), [&] {
    started->hub = FindHub();
    return started->hub != nullptr;
  }));
  GetWindowThreadProcessId(started->hub, &started->pid);
  started->process = OpenProcess(access, FALSE, started->pid);
  ASSERT_NE(started->process, nullptr);
  ASSERT_TRUE(pavoke::testing::WaitFor("the about window", std::chrono::seconds(20), [&] {
    return pavoke::testing::FindProcessWindow(started->pid, nullptr, u"AboutWindow") != nullptr;
  }));
}

bool SendTo(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, DWORD_PTR* result) {
  return SendMessageTimeoutW(hwnd, msg, wparam, lparam, SMTO_ABORTIFHUNG,
                             pavoke::testing::ScaledMs(20000), result) != 0;
}

class SessionEnd : public ::testing::TestWithParam<EnderCase> {};

TEST_P(SessionEnd, EndsTheProgramThroughItsOrderlyShutDown) {
  const EnderCase& c = GetParam();
  const std::u16string data = DataFolder();
  ASSERT_GT(data.size(), 4u);
  pavoke::app_testing::DeleteProgramLogs();
  DeleteMatching(data + u"QVKV\\", u"PavokeUpdateInfo*");
  const std::u16string crash_counter = data + u"update\\crash_count.ini";
  DeleteFileW(crash_counter.c_str());
  // The Linux environment: the program's Wine process takes its own from it.
  setenv("KOVAR_BUSINESS_UIN", std::to_string(c.account).c_str(), 1);

  UnixProcess program;
  Started started;
  ASSERT_NO_FATAL_FAILURE(
      StartProgram(program, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, &started));
  const HWND hub = started.hub;
  const HANDLE process = started.process;

  // The query is answered at once, and neither it nor an end that does not come ends anything.
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendTo(hub, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, &answer));
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
  ASSERT_TRUE(SendTo(hub, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, &answer));
  EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(SendTo(hub, WM_NULL, 0, 0, &answer)) << "the hub still answers";

  const auto began = std::chrono::steady_clock::now();
  switch (c.ender) {
    case Ender::kWinebootEndSession:
    case Ender::kWinebootShutDown: {
      std::vector<std::string> argv = {"wine", "wineboot", "--end-session"};
      if (c.ender == Ender::kWinebootShutDown) argv.push_back("--shutdown");
      UnixProcess wineboot;
      ASSERT_TRUE(wineboot.Start(argv));
      EXPECT_EQ(wineboot.Wait(pavoke::testing::ScaledMs(60000)), 0);
      break;
    }
    case Ender::kBroadcast:
      SendMessageTimeoutW(HWND_BROADCAST, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                          SMTO_ABORTIFHUNG, pavoke::testing::ScaledMs(20000), &answer);
      SendMessageTimeoutW(HWND_BROADCAST, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                          pavoke::testing::ScaledMs(20000), &answer);
      break;
  }
  // Ended by itself (a broadcast ends nothing else), with 0 and without a signal.
  EXPECT_EQ(program.Wait(pavoke::testing::ScaledMs(20000)), 0) << "-1: killed by a signal";
  ASSERT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
  RecordProperty("end_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - began)
                                              .count()));
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  EXPECT_EQ(code, 0u);

  // The log: every line decodes, the session's end is among them and the appender's close
  // line comes after it, last.
  std::vector<std::string> errors;
  const std::vector<LogLine> lines = pavoke::app_testing::ProgramLogLines(&errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  int session_at = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (lines[i].function == "UtilWindow::HandleMessage" &&
        lines[i].body.rfind(kSessionEndsLine, 0) == 0) {
      session_at = i;
    }
  }
  ASSERT_GE(session_at, 0) << "the session's end in the log";
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().body.rfind("$$$$$$$$$$", 0), 0u) << "the appender's close line, last";

  // The store holds what the run wrote, and no crash was counted.
  pavoke::app::QVKVUtils::InitQVKV();
  auto* store = pavoke::app::QVKVUtils::GetSafeQVKV(pavoke::app::kUpdateInfoStore);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getUInt64(pavoke::app::kUinKey, 0), c.account);
  // Closed again: the next case's program writes the store anew.
  pavoke::app::QVKVUtils::UnInitQVKV();
  EXPECT_EQ(GetFileAttributesW(crash_counter.c_str()), INVALID_FILE_ATTRIBUTES)
      << "a crash was counted";
}

INSTANTIATE_TEST_SUITE_P(
    Enders, SessionEnd,
    ::testing::Values(EnderCase{Ender::kWinebootEndSession, "wineboot_e", 710001},
                      EnderCase{Ender::kWinebootShutDown, "wineboot_e_s", 710002},
                      EnderCase{Ender::kBroadcast, "broadcast", 710003}),
    [](const ::testing::TestParamInfo<EnderCase>& info) { return std::string(info.param.name); });

// Ended from outside (a task manager, or wineboot ending a program that outlives the session's
// end), the program leaves without a signal: nothing of its static clean-up, which the C library
// runs on the Unix side after Win32 has gone, calls Win32 or waits for a stopped thread.
TEST(ProgramEndedFromOutside, LeavesWithoutASignal) {
  // Made before the program starts: this process's first window may start the desktop's
  // process (a session's end ended it), and made while the program ran, it now and then left
  // Wait without the program's status (its Linux child already reaped).
  HWND sender = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(sender, nullptr);
  for (const bool menu_open : {false, true}) {
    SCOPED_TRACE(menu_open ? "with the menu open" : "idle");
    UnixProcess program;
    Started started;
    ASSERT_NO_FATAL_FAILURE(StartProgram(
        program, SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, &started));
    const HWND hub = started.hub;
    const DWORD pid = started.pid;
    const HANDLE process = started.process;
    if (menu_open) {
      COPYDATASTRUCT cds{0, 0, nullptr};  // the menu command, placed from (0, 0)
      DWORD_PTR answer = 0;
      SendMessageTimeoutW(hub, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                          reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK,
                          pavoke::testing::ScaledMs(10000), &answer);
      EXPECT_TRUE(pavoke::testing::WaitFor("the menu", std::chrono::seconds(10), [&] {
        const HWND menu = static_cast<HWND>(
            pavoke::testing::FindProcessWindow(pid, nullptr, u"ConfigMenuWindow"));
        return menu != nullptr && IsWindowVisible(menu);
      }));
    }
    // Once its thread waits for input: a thread stopped inside the C library's own locks (a
    // library being loaded) would stall any exit, not only this program's.
    WaitForInputIdle(process, pavoke::testing::ScaledMs(10000));
    ASSERT_TRUE(TerminateProcess(process, 0));
    CloseHandle(process);
    EXPECT_EQ(program.Wait(pavoke::testing::ScaledMs(20000)), 0) << "-1: killed by a signal";
  }
  DestroyWindow(sender);
}

}  // namespace
