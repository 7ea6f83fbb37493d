// Reading the pointer parameters of a window message safely.
#pragma once

#include <cstddef>

#include "platform/win32.h"

namespace UiLib {

// Committed, readable and no guard page over [address, address + size).
bool IsReadableMemory(const void* address, size_t size);

// The structure a message's pointer parameter names, or null when it is not this thread's to
// read: a message sent from another thread or process carries that sender's addresses, and a
// posted one reads as not sent, like this thread's own sends, while anyone may post one with
// any number, so the memory itself is checked too.
template <typename T>
const T* ThisThreadsParam(LPARAM param) {
  if (InSendMessageEx(nullptr) != ISMEX_NOSEND || param == 0) return nullptr;
  const auto* address = reinterpret_cast<const T*>(param);
  return IsReadableMemory(address, sizeof(T)) ? address : nullptr;
}

}  // namespace UiLib
