// What the installed PavokeUpdate has loaded once its hidden hub window stands: none of the
// libraries that only other windows, images, assistive technology or a crypto provider need.
#include <gtest/gtest.h>

#include <chrono>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "app/tests/program_log_win.h"
#include "platform/scoped_handle.h"
#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"

namespace {

using pavoke::testing::StartedProcess;

// Module names are ASCII.
std::string Lower(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) out += static_cast<char>(std::towlower(*text));
  return out;
}

std::set<std::string> LoadedModules(DWORD pid) {
  std::set<std::string> names;
  pavoke::platform::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));
  if (!snapshot) return names;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Module32FirstW(snapshot.get(), &entry); more;
       more = Module32NextW(snapshot.get(), &entry)) {
    names.insert(Lower(entry.szModule));
  }
  return names;
}

TEST(PavokeUpdateStartUp, TheHubWindowStandsWithoutTheLibrariesItDoesNotCall) {
  const std::u16string exe =
      pavoke::testing::WinPath(pavoke::testing::InstallBin() / "PavokeUpdate.exe");
  pavoke::app_testing::DeleteProgramLogs();
  StartedProcess program;
  ASSERT_TRUE(pavoke::testing::StartProgram(exe, &program));
  HWND hub =
      static_cast<HWND>(pavoke::testing::WaitForProcessWindow(program.pid, u"UtilWindow", 20000));
  ASSERT_NE(hub, nullptr);
  // The business library's start-up runs after the window appears and ends with the hub's
  // handling of its answer, which the log's flush thread writes out within seconds.
  ASSERT_TRUE(pavoke::testing::WaitFor(
      "the business library's answer in the log", std::chrono::seconds(30), [] {
        std::vector<std::string> errors;
        for (const auto& line : pavoke::app_testing::ProgramLogLines(&errors)) {
          if (line.body.rfind("business library ready: ", 0) == 0) return true;
        }
        return false;
      }));
  // Back once the hub's thread is done with that answer, whose handler also runs the first
  // update query and starts the dictionaries.
  DWORD_PTR result = 0;
  ASSERT_NE(SendMessageTimeoutW(hub, WM_NULL, 0, 0, SMTO_BLOCK, pavoke::testing::ScaledMs(20000),
                                &result),
            0);
  const std::set<std::string> loaded = LoadedModules(program.pid);
  ASSERT_TRUE(PostThreadMessageW(program.tid, WM_QUIT, 0, 0));
  EXPECT_EQ(WaitForSingleObject(program.process, 20000), WAIT_OBJECT_0);

  // The snapshot works: the program itself and user32 are in it.
  ASSERT_TRUE(loaded.count("pavokeupdate.exe")) << loaded.size() << " modules";
  ASSERT_TRUE(loaded.count("user32.dll"));
  for (const char* absent : {"comctl32.dll", "gdiplus.dll", "oleacc.dll", "uiautomationcore.dll",
                             "oleaut32.dll", "rsaenh.dll", "bcrypt.dll"}) {
    EXPECT_FALSE(loaded.count(absent)) << absent;
  }
}

}  // namespace
