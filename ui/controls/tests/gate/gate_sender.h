// The test's side of the message gate's sender program: starts it beside the test, hands it one
// message at a time and runs this thread's messages until it reports back. Shared by every test
// that plays another local process towards the program's windows.
#pragma once

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "ui/controls/tests/gate/gate_channel.h"

namespace UiLib::testing {

class GateSender {
 public:
  // `pump` runs this thread's messages once.
  explicit GateSender(std::function<void()> pump) : pump_(std::move(pump)) {}
  GateSender(const GateSender&) = delete;
  GateSender& operator=(const GateSender&) = delete;

  ~GateSender() {
    if (command_ != nullptr && sender_.process != nullptr) {
      command_->quit = 1;
      SetEvent(go_);
      if (WaitForSingleObject(sender_.process, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(sender_.process, 1);
      }
    }
    if (command_ != nullptr) UnmapViewOfFile(command_);
    for (HANDLE h : {section_, go_, done_}) {
      if (h != nullptr) CloseHandle(h);
    }
  }

  // Copies the sender program `module` into `folder` and starts it; false when it cannot be.
  bool Start(const std::filesystem::path& module, const std::filesystem::path& folder) {
    const uint32_t pid = GetCurrentProcessId();
    section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(GateCommand), GateName(u"Section", pid).c_str());
    go_ = CreateEventW(nullptr, FALSE, FALSE, GateName(u"Go", pid).c_str());
    done_ = CreateEventW(nullptr, FALSE, FALSE, GateName(u"Done", pid).c_str());
    if (section_ == nullptr || go_ == nullptr || done_ == nullptr) return false;
    command_ = static_cast<GateCommand*>(
        MapViewOfFile(section_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(GateCommand)));
    if (command_ == nullptr) return false;
    const auto program = folder / "GateSender.exe";
    std::error_code ignored;
    std::filesystem::copy_file(module, program, ignored);
    const std::string number = std::to_string(pid);
    SetEnvironmentVariableW(u"PAVOKE_GATE_HOST",
                            std::u16string(number.begin(), number.end()).c_str());
    const bool started = pavoke::testing::StartProgram(pavoke::testing::WinPath(program), &sender_);
    SetEnvironmentVariableW(u"PAVOKE_GATE_HOST", nullptr);
    return started;
  }

  // `message` posted and sent to `target` with lParam 0x10, 0, -1 and a code address
  // (ExitProcess), wParam alike but 0 beside the code address (its low bits could name any
  // system command, the shell's close of a visible window among them). False when the sender
  // did not report back.
  bool Deliver(UINT message, HWND target) {
    *command_ = GateCommand{};
    command_->message = message;
    command_->post = 1;
    command_->send = 1;
    command_->target_count = 1;
    command_->targets[0] = reinterpret_cast<uintptr_t>(target);
    const LPARAM code =
        reinterpret_cast<LPARAM>(GetProcAddress(GetModuleHandleW(u"kernel32.dll"), "ExitProcess"));
    const LPARAM values[] = {0x10, 0, -1, code};
    const WPARAM wparams[] = {0x10, 0, static_cast<WPARAM>(-1), 0};
    command_->value_count = 4;
    for (int i = 0; i < 4; ++i) {
      command_->values[i] = values[i];
      command_->wparams[i] = static_cast<int64_t>(wparams[i]);
    }
    return Run();
  }

  // One message sent (not posted) as the peers of the program send it: `lparam` as it stands,
  // or, with `copy_data`, a WM_COPYDATA whose block numbers `lparam` and carries `payload`.
  bool SendAsPeer(HWND target, UINT message, WPARAM wparam, LPARAM lparam,
                  std::string_view payload = {}) {
    *command_ = GateCommand{};
    command_->message = message;
    command_->send = 1;
    command_->target_count = 1;
    command_->targets[0] = reinterpret_cast<uintptr_t>(target);
    command_->value_count = 1;
    command_->values[0] = lparam;
    command_->wparams[0] = static_cast<int64_t>(wparam);
    if (message == WM_COPYDATA) {
      if (payload.size() > sizeof command_->payload) return false;
      command_->copy_data = 1;
      command_->payload_bytes = static_cast<uint32_t>(payload.size());
      std::memcpy(command_->payload, payload.data(), payload.size());
    }
    return Run();
  }

  uint32_t sends_faulted() const { return command_->sends_faulted; }

 private:
  bool Run() {
    SetEvent(go_);
    const HANDLE waits[] = {done_, sender_.process};
    // Only stops a test whose thread no longer takes the sends; stretched by the scale.
    const auto deadline =
        std::chrono::steady_clock::now() + pavoke::testing::Scaled(std::chrono::seconds(30));
    for (;;) {
      const DWORD woke = MsgWaitForMultipleObjects(2, waits, FALSE, 1000, QS_ALLINPUT);
      if (woke == WAIT_OBJECT_0) break;
      if (woke == WAIT_OBJECT_0 + 1) return false;
      pump_();
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    // What was posted runs now.
    pump_();
    return true;
  }

  std::function<void()> pump_;
  pavoke::testing::StartedProcess sender_;
  HANDLE section_ = nullptr;
  HANDLE go_ = nullptr;
  HANDLE done_ = nullptr;
  GateCommand* command_ = nullptr;
};

}  // namespace UiLib::testing
