// The installed PavokeUpdate offered an update whose description is 100 MiB and asks to be
// shown, by the back-end stand-in through the business-library stand-in: the about window
// opens with the description cut, the program's memory stays bounded, and the hub answers
// throughout.
#include <gtest/gtest.h>

#include "protocol/update.pb.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/tests/program_log_win.h"
#include "platform/win32.h"
#include "testing/backend_win.h"
#include "testing/process_win.h"
#include "testing/screen_capture_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"

namespace {

using pavoke::testing::StartedProcess;

// A JSON string of `text`, which holds no control characters.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Resident memory and its high-water mark (under Wine, the process's RSS and peak RSS).
struct Memory {
  SIZE_T now = 0;
  SIZE_T peak = 0;
  SIZE_T pagefile = 0;
  SIZE_T peak_pagefile = 0;
};

Memory MemoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) return {};
  return {counters.WorkingSetSize, counters.PeakWorkingSetSize, counters.PagefileUsage,
          counters.PeakPagefileUsage};
}

class OfferRoad : public ::testing::Test {
 protected:
  void TearDown() override {
    if (program_.process == nullptr) return;
    if (WaitForSingleObject(program_.process, 0) == WAIT_TIMEOUT) {
      PostThreadMessageW(program_.tid, WM_QUIT, 0, 0);
      if (WaitForSingleObject(program_.process, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(program_.process, 1);
      }
    }
  }

  pavoke::testing::TempDir dir_;
  StartedProcess program_;
};

TEST_F(OfferRoad, AHundredMebibyteDescriptionShowsCutWithTheMemoryBounded) {
  // 100 MiB of one 3-byte character: the cut falls inside a character unless it backs off.
  constexpr size_t kDescBytes = size_t{100} << 20;
  const std::string character = "\xe6\x9b\xb4";
  std::string desc;
  desc.reserve(kDescBytes);
  while (desc.size() + character.size() <= kDescBytes) desc += character;
  const size_t sent_bytes = desc.size();
  {
    const std::string inner =
        "{\"version_new\":{\"version_desc\":\"Pavoke\",\"version_joint\":\"99.0.0.1\","
        "\"FileVersionMSHigh\":99,\"FileVersionMSLow\":0,\"FileVersionLSHigh\":0,"
        "\"FileVersionLSLow\":1},\"update_desc\":" +
        JsonString(desc) +
        ",\"md5\":\"00\",\"url\":\"http://127.0.0.1:9/PavokeSetup.exe\","
        "\"need_force_remind\":true}";
    std::string().swap(desc);
    pavoke::update::GetKBFeaturesRsp reply;
    reply.set_synckey(5);
    reply.set_features("{\"win_config\":" + JsonString(inner) + "}");
    pavoke::testing::WriteFile(dir_.path() / "backend" / "reply_13.bin", reply.SerializeAsString());
  }
  pavoke::testing::BackendStandIn backend(dir_.path() / "backend");
  ASSERT_TRUE(backend.started());
  SetEnvironmentVariableW(u"KOVAR_BUSINESS_JOURNAL",
                          pavoke::testing::WinPath(dir_.path() / "business.txt").c_str());
  SetEnvironmentVariableA("KOVAR_BUSINESS_ENDPOINT", backend.endpoint().c_str());
  // No converter server: the offer alone is on the road.
  RegDeleteKeyValueW(HKEY_CURRENT_USER, u"Software\\Veltrix\\Pavoke", u"InstallPath");
  pavoke::app_testing::DeleteProgramLogs();

  const std::u16string exe =
      pavoke::testing::WinPath(pavoke::testing::InstallBin() / "PavokeUpdate.exe");
  ASSERT_TRUE(pavoke::testing::StartProgram(exe, &program_));
  HWND hub =
      static_cast<HWND>(pavoke::testing::WaitForProcessWindow(program_.pid, u"UtilWindow", 20000));
  ASSERT_NE(hub, nullptr);
  const Memory idle = MemoryOf(program_.process);

  // The reply reaches the hub 10 s after it arrived; meanwhile and after, the hub answers,
  // and no answer waits for more than a budget of the hub thread's own CPU time (a loaded
  // machine stretches the wall-clock wait, not that).
  constexpr auto kBudget = std::chrono::milliseconds(250);
  HANDLE hub_thread =
      OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, GetWindowThreadProcessId(hub, nullptr));
  ASSERT_NE(hub_thread, nullptr);
  HWND about = nullptr;
  uint64_t longest_ms = 0;
  std::chrono::nanoseconds longest_cpu{0};
  int asked = 0;
  const auto answers = [&] {
    DWORD_PTR result = 0;
    const ULONGLONG begin = GetTickCount64();
    const auto cpu_before = pavoke::testing::ThreadCpuTimeOf(hub_thread);
    // 30 s only stops a hub that never answers.
    const bool answered = SendMessageTimeoutW(hub, WM_NULL, 0, 0, SMTO_BLOCK, 30000, &result) != 0;
    longest_cpu = std::max(longest_cpu, pavoke::testing::ThreadCpuTimeOf(hub_thread) - cpu_before);
    longest_ms = std::max<uint64_t>(longest_ms, GetTickCount64() - begin);
    ++asked;
    return answered;
  };
  ASSERT_TRUE(pavoke::testing::WaitFor("the about window", std::chrono::seconds(60), [&] {
    if (!answers()) return true;  // fails below
    about = static_cast<HWND>(
        pavoke::testing::FindProcessWindow(program_.pid, nullptr, u"AboutWindow"));
    return about != nullptr && IsWindowVisible(about);
  }));
  ASSERT_NE(about, nullptr);
  // What the log says of the cut, once its flush has written it.
  const std::string cut_line =
      "update_desc of " + std::to_string(sent_bytes) + " bytes cut to " + std::to_string(32766);
  ASSERT_TRUE(pavoke::testing::WaitFor("the cut in the log", std::chrono::seconds(20), [&] {
    answers();
    std::vector<std::string> errors;
    for (const auto& line : pavoke::app_testing::ProgramLogLines(&errors)) {
      if (line.body == cut_line) return true;
    }
    return false;
  }));
  EXPECT_TRUE(answers());
  const Memory shown = MemoryOf(program_.process);
  RECT frame{};
  GetWindowRect(about, &frame);
  pavoke::testing::ScreenCapture::OfWindow(about, frame.right - frame.left,
                                           frame.bottom - frame.top)
      .SaveArtefact("offer_road_cut_description.png");

  RecordProperty("idle_bytes", std::to_string(idle.now));
  RecordProperty("shown_bytes", std::to_string(shown.now));
  RecordProperty("peak_bytes", std::to_string(shown.peak));
  RecordProperty("idle_pagefile", std::to_string(idle.pagefile));
  RecordProperty("shown_pagefile", std::to_string(shown.pagefile));
  RecordProperty("peak_pagefile", std::to_string(shown.peak_pagefile));
  const long long longest_cpu_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(longest_cpu).count();
  RecordProperty("longest_answer_ms", std::to_string(longest_ms));
  RecordProperty("longest_answer_hub_cpu_ms", std::to_string(longest_cpu_ms));
  RecordProperty("answers", std::to_string(asked));
  std::printf("%d answers, the longest %llu ms, %lld ms of the hub's CPU\n", asked,
              static_cast<unsigned long long>(longest_ms), longest_cpu_ms);
  CloseHandle(hub_thread);
  EXPECT_LT(longest_cpu, kBudget);
  // Held once shown: the cut description and its layout, not the reply.
  EXPECT_LT(shown.now, idle.now + (64u << 20)) << idle.now << " -> " << shown.now;
  // On the way: the reply's bytes, its message and the offer's text, each once or twice.
  EXPECT_LT(shown.peak, idle.now + (640u << 20)) << "peak " << shown.peak;
}

}  // namespace
