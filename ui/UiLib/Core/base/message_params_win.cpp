/*
 * Asks the system about each region of a range, without reading the memory itself.
 */
#include "ui/UiLib/Core/base/message_params_win.h"

namespace UiLib {

bool IsReadableMemory(const void* address, size_t size) {
  const auto* at = static_cast<const char*>(address);
  const char* end = at + size;
  // A range that wraps past the top of the address space is refused.
  if (end < at) return false;
  while (at < end) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(at, &info, sizeof info) == 0 || info.State != MEM_COMMIT) return false;
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    // Guard is a flag added to the base protection, so a readable page can still carry it.
    if ((info.Protect & kReadable) == 0 || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
      return false;
    }
    // Continues at the next region, since a range may span several with different protection.
    at = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
  }
  return true;
}

}  // namespace UiLib
