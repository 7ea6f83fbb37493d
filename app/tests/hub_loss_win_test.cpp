// The installed PavokeUpdate whose hidden hub window another process destroys by giving it a
// parent of its own which then goes: the program ends through its normal shut-down, and a new
// start answers the input method's WM_COPYDATA again. Shown and closed from outside, the hub
// takes no system command and goes on answering.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"

namespace {

using pavoke::testing::StartedProcess;

constexpr ULONG_PTR kCopyDataPeerHandle = 1;

std::u16string ProgramPath() {
  return pavoke::testing::WinPath(pavoke::testing::InstallBin() / "PavokeUpdate.exe");
}

HWND StartAndFindHub(StartedProcess* program) {
  if (!pavoke::testing::StartProgram(ProgramPath(), program)) return nullptr;
  return static_cast<HWND>(
      pavoke::testing::WaitForProcessWindow(program->pid, u"UtilWindow", 20000));
}

// The input method's peer-handle command, answered by the hub's thread.
bool AnswersCopyData(HWND hub, HWND sender) {
  COPYDATASTRUCT cds{kCopyDataPeerHandle, 0, nullptr};
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(hub, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                             reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK,
                             pavoke::testing::ScaledMs(20000), &result) != 0;
}

class HubLoss : public ::testing::Test {
 protected:
  void TearDown() override {
    for (StartedProcess* p : {&first_, &second_}) {
      if (p->process == nullptr || WaitForSingleObject(p->process, 0) != WAIT_TIMEOUT) continue;
      PostThreadMessageW(p->tid, WM_QUIT, 0, 0);
      if (WaitForSingleObject(p->process, pavoke::testing::ScaledMs(20000)) != WAIT_OBJECT_0)
        TerminateProcess(p->process, 1);
    }
    if (sender_ != nullptr) DestroyWindow(sender_);
  }

  // Starts the program and checks that its hub answers the input method.
  HWND StartServing() {
    const HWND hub = StartAndFindHub(&first_);
    if (hub == nullptr) return nullptr;
    sender_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (sender_ == nullptr || !AnswersCopyData(hub, sender_)) return nullptr;
    return hub;
  }

  StartedProcess first_;
  StartedProcess second_;
  HWND sender_ = nullptr;
};

TEST_F(HubLoss, TheProgramEndsCleanlyAndTheNextStartServes) {
  const HWND hub = StartServing();
  ASSERT_NE(hub, nullptr);

  const auto lost = std::chrono::steady_clock::now();
  // The system destroys a window's children with it, across processes too.
  HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  SetParent(hub, parent);
  ASSERT_EQ(GetAncestor(hub, GA_PARENT), parent);
  DestroyWindow(parent);
  ASSERT_TRUE(pavoke::testing::WaitFor("the hub window's end", std::chrono::seconds(10),
                                       [&] { return !IsWindow(hub); }));
  // Through its normal shut-down: with 0, and the single-instance mutex is free again.
  ASSERT_EQ(WaitForSingleObject(first_.process, pavoke::testing::ScaledMs(20000)), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(first_.process, &code);
  EXPECT_EQ(code, 0u);

  const HWND next = StartAndFindHub(&second_);
  ASSERT_NE(next, nullptr) << "a new start serves";
  EXPECT_TRUE(AnswersCopyData(next, sender_));
  RecordProperty("answered_again_ms",
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - lost)
                                    .count()));
  EXPECT_EQ(WaitForSingleObject(second_.process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// Any process can show the hub; a close from outside is not the user's. (Posted system commands
// go through the same gate: ForeignMessages covers them for every window of the program.)
TEST_F(HubLoss, AHubShownAndClosedFromOutsideStaysAndAnswers) {
  const HWND hub = StartServing();
  ASSERT_NE(hub, nullptr);
  ShowWindow(hub, SW_SHOWNOACTIVATE);
  DWORD_PTR answer = 0;
  // Handled by the time the send returns.
  ASSERT_NE(SendMessageTimeoutW(hub, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_BLOCK,
                                pavoke::testing::ScaledMs(5000), &answer),
            0);
  ASSERT_TRUE(IsWindow(hub));
  ASSERT_TRUE(AnswersCopyData(hub, sender_));
  EXPECT_TRUE(IsWindow(hub));
  EXPECT_EQ(WaitForSingleObject(first_.process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

}  // namespace
