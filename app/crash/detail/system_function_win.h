// Typed look-up of an export of a module that is already loaded (kernel32, ntdll).
#pragma once

#include "platform/win32.h"

namespace pavoke::app::detail {

// Null when the module is not loaded or does not export the function.
template <typename Fn>
Fn LoadedModuleFunction(const char16_t* module_name, const char* function_name) {
  HMODULE module = GetModuleHandleW(reinterpret_cast<const WCHAR*>(module_name));
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, function_name)));
}

}  // namespace pavoke::app::detail
