// The installed PavokeUpdate's hub window as a hostile local process sees it: oversized and
// malformed WM_COPYDATA from a real sender window never end the program or make it grow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"

namespace {

using pavoke::testing::StartedProcess;

class HubMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string exe =
        pavoke::testing::WinPath(pavoke::testing::InstallBin() / "PavokeUpdate.exe");
    ASSERT_TRUE(pavoke::testing::StartProgram(exe, &program_));
    hub_ = static_cast<HWND>(
        pavoke::testing::WaitForProcessWindow(program_.pid, u"UtilWindow", 20000));
    ASSERT_NE(hub_, nullptr);
    sender_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(sender_, nullptr);
  }

  void TearDown() override {
    if (sender_ != nullptr) DestroyWindow(sender_);
    if (program_.process == nullptr) return;
    if (WaitForSingleObject(program_.process, 0) == WAIT_TIMEOUT) {
      PostThreadMessageW(program_.tid, WM_QUIT, 0, 0);
      if (WaitForSingleObject(program_.process, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(program_.process, 1);
      }
    }
  }

  void Send(HWND sender, ULONG_PTR command, const void* data, DWORD bytes,
            UINT timeout_ms = 10000) {
    COPYDATASTRUCT cds{command, bytes, const_cast<void*>(data)};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(hub_, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                        reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK, timeout_ms, &result);
  }

  // Still running, and its window still answers.
  bool Answers() {
    if (WaitForSingleObject(program_.process, 0) != WAIT_TIMEOUT) return false;
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(hub_, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &result) != 0;
  }

  // The committed private memory (PagefileUsage).
  SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(program_.process, &counters, sizeof(counters))) return 0;
    return counters.PagefileUsage;
  }

  StartedProcess program_;
  HWND hub_ = nullptr;
  HWND sender_ = nullptr;
};

TEST_F(HubMessages, LargeCopyDataLeavesTheHubRunning) {
  for (const DWORD bytes : {DWORD{1} << 20, DWORD{1000000}, DWORD{64} << 10}) {
    const std::vector<char> payload(bytes, '\x7f');
    for (const ULONG_PTR command : {0, 2, 3}) {
      // Under this Wine a message of 1 MiB or more never reaches the window procedure and is
      // never answered: the sender gives up after its time-out.
      Send(sender_, command, payload.data(), bytes, 1000);
      ASSERT_TRUE(Answers()) << bytes << " bytes, command " << command;
    }
  }
  // It still ends when told to.
  ASSERT_TRUE(PostThreadMessageW(program_.tid, WM_QUIT, 0, 0));
  ASSERT_EQ(WaitForSingleObject(program_.process, 20000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(program_.process, &code);
  EXPECT_EQ(code, 0u);
}

TEST_F(HubMessages, MalformedFloodLeavesItRunningWithFlatMemory) {
  const std::string cut("\x10\xe8\x07\x18\x80", 5);  // x = 1000, then y cut in its varint
  const std::string garbage("\xff\xff\xff\xff\xff", 5);
  const std::vector<char> oversized((64 << 10) + 1, '\xff');
  struct Case {
    HWND sender;
    ULONG_PTR command;
    const void* data;
    DWORD bytes;
  };
  const std::vector<Case> cases = {
      {sender_, 0, cut.data(), 5},
      {sender_, 0, garbage.data(), 5},
      {sender_, 0, nullptr, 0},
      {sender_, 2, garbage.data(), 5},
      {sender_, 3, garbage.data(), 5},
      {sender_, 3, nullptr, 0},
      {sender_, 4, garbage.data(), 5},
      {sender_, 2, oversized.data(), static_cast<DWORD>(oversized.size())},
      {sender_, 7, cut.data(), 5},
      {sender_, ~ULONG_PTR{0}, garbage.data(), 5},
      {nullptr, 0, cut.data(), 5},
      {reinterpret_cast<HWND>(0x7a5e), 2, garbage.data(), 5},
  };
  auto flood = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      for (const Case& c : cases) Send(c.sender, c.command, c.data, c.bytes);
    }
  };
  flood(30);  // the first lines, store and log buffers settle
  ASSERT_TRUE(Answers());
  const SIZE_T before = PrivateBytes();
  ASSERT_GT(before, 0u);
  flood(160);
  ASSERT_TRUE(Answers());
  const SIZE_T after = PrivateBytes();
  RecordProperty("private_bytes_before", std::to_string(before));
  RecordProperty("private_bytes_after", std::to_string(after));
  // 1,920 more messages: no per-message growth (a leak of 140 bytes each would show).
  EXPECT_LT(after, before + (256u << 10)) << before << " -> " << after;
}

}  // namespace
