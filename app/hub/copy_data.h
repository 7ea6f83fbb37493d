// Checks of a WM_COPYDATA command before anything reads it: the payload is taken strictly
// within its byte count, and null or oversized payloads are refused. An empty payload is an
// empty message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pavoke::app {

// Commands of the input method.
enum CopyDataCommand : uint64_t {
  kCopyDataShowMenu = 0,
  kCopyDataPeerHandle = 1,
  kCopyDataKeyboardActiveReport = 2,
  kCopyDataCandidateClickReport = 3,
  kCopyDataCloudCandidateReport = 4,
};

// Larger payloads are not what the input method sends.
inline constexpr size_t kMaxCopyDataBytes = 64 * 1024;

enum class CopyDataVerdict {
  kAccepted,
  kUnknownCommand,
  kNullPayload,       // a byte count with no data behind it
  kOversizedPayload,  // more than kMaxCopyDataBytes
};

struct CheckedCopyData {
  CopyDataVerdict verdict = CopyDataVerdict::kAccepted;
  std::string_view payload;  // within the given byte count only
};

CheckedCopyData CheckCopyData(uint64_t command, const void* data, size_t bytes);

const char* CopyDataVerdictName(CopyDataVerdict verdict);

}  // namespace pavoke::app
