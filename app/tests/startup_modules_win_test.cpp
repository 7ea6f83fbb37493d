// What the installed PavokeUpdate has loaded once its hidden hub window stands: none of the
// libraries that only other windows, images, assistive technology or a crypto provider need.
#include <gtest/gtest.h>

#include <cwctype>
#include <set>
#include <string>

#include "platform/scoped_handle.h"
#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"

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
  StartedProcess program;
  ASSERT_TRUE(pavoke::testing::StartProgram(exe, &program));
  ASSERT_NE(pavoke::testing::WaitForProcessWindow(program.pid, u"UtilWindow", 20000), nullptr);
  // The business library's start-up and the first timers run after the window appears.
  Sleep(1000);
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
