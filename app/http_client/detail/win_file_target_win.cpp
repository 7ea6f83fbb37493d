#include "app/http_client/detail/win_file_target.h"

#include <limits>

#include "ime/base/file_helpers.h"
#include "platform/win32.h"

namespace pavoke::app {

WinFileTarget::~WinFileTarget() {
  if (file_ != nullptr) Close(true);
}

bool WinFileTarget::Open() {
  if (file_ != nullptr) Close(true);
  HANDLE file = static_cast<HANDLE>(path_.OpenReadWrite());
  if (file == INVALID_HANDLE_VALUE) return false;
  // Opened as it stands: a longer old file must not leave its tail behind.
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !SetEndOfFile(file)) {
    CloseHandle(file);
    return false;
  }
  file_ = file;
  return true;
}

bool WinFileTarget::Write(const void* data, size_t size, uint64_t offset) {
  if (file_ == nullptr) return false;
  constexpr size_t kMaxChunk = std::numeric_limits<int32_t>::max();
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const auto count = static_cast<int32_t>(size < kMaxChunk ? size : kMaxChunk);
    // Offsets past 2 GiB do not fit WriteFileAt; the writes are sequential, so the current
    // position is the same place.
    const int32_t at = offset <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                           ? static_cast<int32_t>(offset)
                           : -1;
    if (ime::WriteFileAt(file_, bytes, count, at) != count) return false;
    bytes += count;
    size -= static_cast<size_t>(count);
    offset += static_cast<uint64_t>(count);
  }
  return true;
}

void WinFileTarget::Close(bool keep) {
  if (file_ == nullptr) return;
  CloseHandle(static_cast<HANDLE>(file_));
  file_ = nullptr;
  if (!keep) path_.RemoveFile();
}

}  // namespace pavoke::app
