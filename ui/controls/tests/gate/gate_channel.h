// What the message gate's test and its sender program share: one command at a time in a named
// section, a named event to start it and one to report it done. Names carry the test's pid.
#pragma once

#include <cstdint>
#include <string>

namespace UiLib::testing {

inline constexpr uint32_t kGateMaxTargets = 16;
inline constexpr uint32_t kGateMaxValues = 8;

struct GateCommand {
  uint32_t quit;
  uint32_t message;
  uint32_t post;  // PostMessageW to each target with each value
  uint32_t send;  // SendMessageTimeoutW likewise
  uint32_t target_count;
  uint32_t value_count;
  uint64_t targets[kGateMaxTargets];
  int64_t values[kGateMaxValues];  // the lParams
  int64_t wparams[kGateMaxValues];
  // A sent WM_COPYDATA whose COPYDATASTRUCT numbers values[0] and carries the payload.
  uint32_t copy_data;
  uint32_t payload_bytes;
  uint8_t payload[256];
  uint32_t sends_done;     // written by the sender
  uint32_t sends_faulted;  // sends whose pointer faulted in the sender, retried
};

inline std::u16string GateName(const char16_t* what, uint32_t pid) {
  const std::string number = std::to_string(pid);
  return std::u16string(u"Local\\PavokeGate") + what + std::u16string(number.begin(), number.end());
}

}  // namespace UiLib::testing
