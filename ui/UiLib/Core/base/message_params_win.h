// Reading the pointer parameters of a window message safely.
#pragma once

#include <cstddef>

#include "platform/win32.h"

namespace UiLib {

// Committed, readable and no guard page over [address, address + size).
bool IsReadableMemory(const void* address, size_t size);

// The structure a message's pointer parameter names, or null when it cannot be read. Where the
// message came from is the message gate's to tell (it admits these only from this thread); the
// memory is checked too, since any code of this thread may pass any number.
template <typename T>
const T* ThisThreadsParam(LPARAM param) {
  if (param == 0) return nullptr;
  const auto* address = reinterpret_cast<const T*>(param);
  return IsReadableMemory(address, sizeof(T)) ? address : nullptr;
}

}  // namespace UiLib
