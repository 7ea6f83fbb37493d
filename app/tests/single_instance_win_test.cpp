#include <gtest/gtest.h>

#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"

namespace {

struct Started {
  PROCESS_INFORMATION pi{};
  bool ok = false;
};

Started Start(const std::u16string& exe) {
  Started s;
  std::u16string cmd = u"\"" + exe + u"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  s.ok = CreateProcessW(nullptr, reinterpret_cast<LPWSTR>(cmd.data()), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &si, &s.pi);
  return s;
}

// The dispatch window of the given process, once it exists.
HWND WaitForDispatchWindow(DWORD pid, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeout_ms) {
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, reinterpret_cast<LPCWSTR>(u"PavokeEventDispatchWnd"),
                              nullptr))) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      if (owner == pid) return w;
    }
    Sleep(50);
  }
  return nullptr;
}

TEST(PavokeUpdate, SecondInstanceExitsAtOnceAndQuitEndsTheFirst) {
  const std::u16string exe =
      pavoke::testing::WinPath(pavoke::testing::InstallBin() / "PavokeUpdate.exe");
  Started first = Start(exe);
  ASSERT_TRUE(first.ok);
  ASSERT_NE(WaitForDispatchWindow(first.pi.dwProcessId, 20000), nullptr);

  const auto second = pavoke::testing::RunProcess(u"\"" + exe + u"\"", 10000);
  ASSERT_TRUE(second.started);
  EXPECT_FALSE(second.timed_out);
  EXPECT_EQ(second.exit_code, 0u);
  EXPECT_EQ(WaitForSingleObject(first.pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the running instance must not be disturbed";

  ASSERT_TRUE(PostThreadMessageW(first.pi.dwThreadId, WM_QUIT, 0, 0));
  ASSERT_EQ(WaitForSingleObject(first.pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(first.pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(first.pi.hThread);
  CloseHandle(first.pi.hProcess);
}

}  // namespace
