/*
 * Checks the DPI helpers and the module loader against the real Windows API. The first test needs
 * a second thread, because scaling before Init() opens a message box that holds up the calling
 * thread; DismissDpiBox reads and closes it and hands the text back through BoxSeen. The other
 * tests compare results with platform calls, or change thread or process state such as DPI
 * awareness and the DLL directory and then check or reset it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/base/dpi_utils.h"
#include "ui/UiLib/Core/base/module_loader.h"

namespace UiLib {
namespace {

// Carries the result from the helper thread to the test. The text is filled in before the atomic
// flag is set, so a reader that sees the flag true also sees the complete text.
struct BoxSeen {
  std::atomic<bool> found{false};
  char16_t text[256] = {};
};

// Waits for the CDPI message box, reads its text and dismisses it.
DWORD WINAPI DismissDpiBox(void* param) {
  // This points to an object on the test's stack, so the test has to wait for the thread before it
  // returns.
  auto* seen = static_cast<BoxSeen*>(param);
  // This process's box: other test processes share the window names.
  HWND box = nullptr;
  const ::testing::AssertionResult shown =
      pavoke::testing::WaitFor("the CDPI box", std::chrono::seconds(10), [&] {
        // The handle is kept outside the lambda because the steps after the wait still need it.
        box = static_cast<HWND>(
            pavoke::testing::FindProcessWindow(GetCurrentProcessId(), nullptr, u"#32770", u"CDPI"));
        return box != nullptr;
      });
  if (!shown) {
    ADD_FAILURE() << shown.message();
    return 1;
  }
  // The text has to be read before OK is posted, since the box's controls disappear when it
  // closes.
  GetDlgItemTextW(box, 0xFFFF, seen->text, 256);
  seen->found = true;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return 0;
}

TEST(CDPIWin, UseBeforeInitShowsTheMessageAndReturnsTheValue) {
  CDPI dpi;
  BoxSeen seen;
  // The thread must be running before ScaleX is called: that call does not return until somebody
  // closes the box.
  HANDLE thread = CreateThread(nullptr, 0, DismissDpiBox, &seen, 0, nullptr);
  // Without Init() the value comes back unscaled.
  EXPECT_EQ(dpi.ScaleX(10), 10);
  // The limit is longer than the helper's ten-second search, so a box that never appears is
  // reported by the helper before this wait runs out.
  WaitForSingleObject(thread, 15000);
  CloseHandle(thread);
  EXPECT_TRUE(seen.found);
  EXPECT_EQ(std::u16string(seen.text),
            u"请确保DPI相关函数在Init()之后使用！全局常量中请勿使用DPI相关函数！");
  dpi.Init();
  EXPECT_TRUE(dpi.IsInitialized());
  HDC screen = GetDC(nullptr);
  const int reported = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // Scaling 96 yields the DPI in use itself, for example 96 * 120/96 = 120, so the result can be
  // compared with the snapped device value directly.
  EXPECT_EQ(dpi.ScaleX(96), CDPI::SnapDpi(reported));
}

TEST(CDPIWin, MulDivAgreesWithThePlatform) {
  const int values[] = {0,   1,    5,       6,         7,          -7,       12,
                        247, -247, 1000001, INT32_MAX, -INT32_MAX, INT32_MIN};
  // The ratios cover enlarging, shrinking, either sign on either side and a zero divisor. Together
  // with the extreme values, {2, 1} also exercises results that do not fit in 32 bits.
  const int ratios[][2] = {{120, 96}, {96, 120}, {144, 96}, {1, 2},
                           {-3, 2},   {3, -2},   {7, 0},    {2, 1}};
  for (int v : values) {
    for (const auto& r : ratios) {
      EXPECT_EQ(CDPI::MulDiv(v, r[0], r[1]), ::MulDiv(v, r[0], r[1]))
          << v << " " << r[0] << "/" << r[1];
    }
  }
}

TEST(DpiUtils, RatiosRectanglesAndTheThreadScope) {
  const RECT zero{0, 0, 0, 0};
  const RECT same = ScaleRectByRatio(zero, 0.0f, 144.0f);  // no division happens
  EXPECT_EQ(same.right, 0);
  const RECT scaled = ScaleRectByRatio(RECT{10, 11, 101, 103}, 96.0f, 144.0f);
  EXPECT_EQ(scaled.left, 15);
  EXPECT_EQ(scaled.top, 16);  // 16.5 truncated
  // 101 * 1.5 is 151.5 and loses its fraction. CDPI::MulDiv would round such a half up to 152, so
  // the two ways of scaling can differ by one pixel.
  EXPECT_EQ(scaled.right, 151);
  EXPECT_EQ(scaled.bottom, 154);
  EXPECT_FLOAT_EQ(ScaleByRatio(10.0f, 96.0f, 120.0f), 12.5f);

  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"UiLibDpiUtilsWnd";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, u"UiLibDpiUtilsWnd", u"", WS_POPUP, 30, 40, 10, 10, nullptr,
                              nullptr, nullptr, nullptr);
  RECT rc{1, 2, 3, 4};
  // Adds the window's screen position (30, 40) to both corners, so the size stays 2 by 2. A bare
  // WS_POPUP window has no frame that would shift its client area.
  OffsetRectToWindow(hwnd, &rc);
  EXPECT_EQ(rc.left, 31);
  EXPECT_EQ(rc.top, 42);
  EXPECT_EQ(rc.right, 33);
  EXPECT_EQ(rc.bottom, 44);
  DestroyWindow(hwnd);

  // Wine 8 rejects the v2 context, so there the scope switches nothing and says so.
  const bool v2 = GetAwarenessFromDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) !=
                  DPI_AWARENESS_INVALID;
  // The awareness is read before the scope opens, because the last check expects exactly this
  // value once the inner block has ended the scope.
  const DPI_AWARENESS before = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
  {
    ThreadDpiScope scope;
    EXPECT_EQ(scope.IsActive(), v2);
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              v2 ? DPI_AWARENESS_PER_MONITOR_AWARE : before);
  }
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()), before);
}

TEST(CModuleLoader, LoadsLooksUpAndFrees) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  {
    CModuleLoader user32(u"User32.dll");
    EXPECT_TRUE(user32.IsLoaded());
    EXPECT_NE(user32.GetProc<GetDpiForWindowFn>("GetDpiForWindow"), nullptr);
    // A library that is loaded but lacks the export gives null, the same answer as a loader with
    // no library at all.
    EXPECT_EQ(user32.GetProc<GetDpiForWindowFn>("NoSuchFunction"), nullptr);
  }
  CModuleLoader none(u"");
  EXPECT_FALSE(none.IsLoaded());
  EXPECT_EQ(none.GetProc<GetDpiForWindowFn>("GetDpiForWindow"), nullptr);
  CModuleLoader missing(u"no_such_library_here.dll");
  EXPECT_FALSE(missing.IsLoaded());
}

// A library of the same name planted in a folder the bare-name search also looks in (the
// program's, the current one, the DLL directory) is never the one loaded.
TEST(CModuleLoader, LoadsFromTheSystemFolderOnly) {
  pavoke::testing::TempDir dir;
  const std::filesystem::path planted = dir.path() / "pavoke_planted.dll";
  // A real library is copied, so the refusal below comes from where the file lies and not from its
  // contents.
  std::filesystem::copy_file(PAVOKE_LUMO_RESOURCE_DLL, planted);
  ASSERT_TRUE(SetDllDirectoryW(pavoke::testing::WinPath(dir.path()).c_str()));
  {
    CModuleLoader loader(u"pavoke_planted.dll");
    EXPECT_FALSE(loader.IsLoaded());
  }
  // The bare name does find it there.
  HMODULE bare = LoadLibraryW(u"pavoke_planted.dll");
  EXPECT_NE(bare, nullptr);
  // The library is released here so that its file is no longer in use when the temporary folder's
  // object is destroyed.
  if (bare != nullptr) FreeLibrary(bare);
  // Null restores the default search order, which otherwise would stay changed for the whole
  // process.
  SetDllDirectoryW(nullptr);
}

}  // namespace
}  // namespace UiLib
