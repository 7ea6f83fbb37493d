// Typed look-up of a function exported by a system module, loading the module when needed.
#pragma once

#include "platform/win32.h"

namespace UiLib::detail {

template <typename Fn>
Fn SystemFunction(const char16_t* module_name, const char* function_name) {
  HMODULE module = GetModuleHandleW(module_name);
  if (module == nullptr) module = LoadLibraryW(module_name);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, function_name)));
}

}  // namespace UiLib::detail
