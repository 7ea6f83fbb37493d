// The installed PavokeUpdate whose first windows cannot be built (a build with test hooks
// refuses the layout PAVOKE_TEST_REFUSED_LAYOUT names): the about window, built hidden at
// start-up, and the configuration menu, the first window the input method opens. Each fails
// alone with one box that names its layout; the hub answers while the box is up and after it,
// the menu is tried anew on the next command, and the program ends with 0 when told to.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "app/tests/message_box_win.h"
#include "generated/settings.h"
#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"

namespace {

using pavoke::app_testing::FindBox;
using pavoke::app_testing::MessageOf;
using pavoke::testing::StartedProcess;

constexpr ULONG_PTR kCopyDataShowMenu = 0;
constexpr ULONG_PTR kCopyDataPeerHandle = 1;

struct RefusedCase {
  const char* layout;
  bool opened_by_menu;  // else built at start-up
};

// Names the case in the test list.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.layout; }

class RefusedLayout : public ::testing::TestWithParam<RefusedCase> {
 protected:
  void TearDown() override {
    if (sender_ != nullptr) DestroyWindow(sender_);
    if (program_.process == nullptr || WaitForSingleObject(program_.process, 0) != WAIT_TIMEOUT) {
      return;
    }
    if (HWND box = FindBox(program_.pid)) PostMessageW(box, WM_COMMAND, IDOK, 0);
    PostThreadMessageW(program_.tid, WM_QUIT, 0, 0);
    if (WaitForSingleObject(program_.process, pavoke::testing::ScaledMs(20000)) != WAIT_OBJECT_0) {
      TerminateProcess(program_.process, 1);
    }
  }

  bool Send(ULONG_PTR command, UINT timeout_ms) {
    COPYDATASTRUCT cds{command, 0, nullptr};
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(hub_, WM_COPYDATA, reinterpret_cast<WPARAM>(sender_),
                               reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK, timeout_ms,
                               &result) != 0;
  }

  // The box that names the layout comes; the hub answers behind it; closed, it goes.
  void BoxNamesTheLayoutAndGoes(const std::string& layout) {
    HWND box = nullptr;
    ASSERT_TRUE(pavoke::testing::WaitFor("the error box", std::chrono::seconds(20), [&] {
      box = FindBox(program_.pid);
      return box != nullptr;
    }));
    EXPECT_EQ(MessageOf(box), u"加载资源文件失败\n" + std::u16string(layout.begin(), layout.end()));
    EXPECT_TRUE(Send(kCopyDataPeerHandle, pavoke::testing::ScaledMs(20000)))
        << "the hub answers while the box is up";
    ASSERT_TRUE(PostMessageW(box, WM_COMMAND, IDOK, 0));
    ASSERT_TRUE(pavoke::testing::WaitFor("the box's end", std::chrono::seconds(10),
                                         [&] { return !IsWindow(box); }));
  }

  StartedProcess program_;
  HWND hub_ = nullptr;
  HWND sender_ = nullptr;
};

TEST_P(RefusedLayout, TheWindowFailsAloneAndTheProgramGoesOn) {
  if (!PAVOKE_TEST_HOOKS) GTEST_SKIP() << "a build without test hooks refuses no layout";
  const RefusedCase& c = GetParam();
  const std::string layout = c.layout;
  sender_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(sender_, nullptr);
  SetEnvironmentVariableW(u"PAVOKE_TEST_REFUSED_LAYOUT",
                          std::u16string(layout.begin(), layout.end()).c_str());
  const bool started = pavoke::testing::StartProgram(
      pavoke::testing::WinPath(pavoke::testing::InstallBin() / "PavokeUpdate.exe"), &program_);
  SetEnvironmentVariableW(u"PAVOKE_TEST_REFUSED_LAYOUT", nullptr);
  ASSERT_TRUE(started);
  hub_ =
      static_cast<HWND>(pavoke::testing::WaitForProcessWindow(program_.pid, u"UtilWindow", 20000));
  ASSERT_NE(hub_, nullptr);

  // Twice: a window that failed is tried anew the next time it is asked for.
  for (int round = 0; round < (c.opened_by_menu ? 2 : 1); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The menu command waits for the box inside the hub: it is not waited for here.
    if (c.opened_by_menu) Send(kCopyDataShowMenu, 200);
    BoxNamesTheLayoutAndGoes(layout);
    if (HasFatalFailure()) return;
    ASSERT_EQ(WaitForSingleObject(program_.process, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the program ended";
    EXPECT_TRUE(Send(kCopyDataPeerHandle, pavoke::testing::ScaledMs(20000)))
        << "the hub answers after the box";
  }
  if (!c.opened_by_menu) {
    // The start-up's other windows still come: the menu opens.
    Send(kCopyDataShowMenu, pavoke::testing::ScaledMs(20000));
    EXPECT_TRUE(pavoke::testing::WaitFor("the menu", std::chrono::seconds(10), [&] {
      const HWND menu = static_cast<HWND>(
          pavoke::testing::FindProcessWindow(program_.pid, nullptr, u"ConfigMenuWindow"));
      return menu != nullptr && IsWindowVisible(menu);
    }));
    EXPECT_EQ(FindBox(program_.pid), nullptr);
  }

  ASSERT_TRUE(PostThreadMessageW(program_.tid, WM_QUIT, 0, 0));
  ASSERT_EQ(WaitForSingleObject(program_.process, pavoke::testing::ScaledMs(20000)), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(program_.process, &code);
  EXPECT_EQ(code, 0u);
}

INSTANTIATE_TEST_SUITE_P(FirstWindows, RefusedLayout,
                         ::testing::Values(RefusedCase{"about_window.xml", false},
                                           RefusedCase{"config_menu_window.xml", true}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                           std::string name = info.param.layout;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
