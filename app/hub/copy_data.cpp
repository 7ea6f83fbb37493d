/*
 * Classifies a message by command number, size and pointer without reading a payload byte. An
 * accepted view borrows the caller's buffer, which must outlive it.
 */
#include "app/hub/copy_data.h"

namespace pavoke::app {

CheckedCopyData CheckCopyData(uint64_t command, const void* data, size_t bytes) {
  if (command > kCopyDataCloudCandidateReport) return {CopyDataVerdict::kUnknownCommand, {}};
  // Comes before the size and pointer checks, so this command passes with any of either, its
  // payload left empty.
  if (command == kCopyDataPeerHandle) return {CopyDataVerdict::kAccepted, {}};
  // Exactly 65536 bytes still pass; 65537 do not.
  if (bytes > kMaxCopyDataBytes) return {CopyDataVerdict::kOversizedPayload, {}};
  if (bytes > 0 && data == nullptr) return {CopyDataVerdict::kNullPayload, {}};
  if (bytes == 0) return {CopyDataVerdict::kAccepted, {}};
  return {CopyDataVerdict::kAccepted, std::string_view(static_cast<const char*>(data), bytes)};
}

const char* CopyDataVerdictName(CopyDataVerdict verdict) {
  switch (verdict) {
    case CopyDataVerdict::kAccepted:
      return "accepted";
    case CopyDataVerdict::kUnknownCommand:
      return "unknown command";
    case CopyDataVerdict::kNullPayload:
      return "null payload";
    case CopyDataVerdict::kOversizedPayload:
      return "oversized payload";
  }
  return "?";
}

}  // namespace pavoke::app
