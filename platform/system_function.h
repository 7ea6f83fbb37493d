// Typed look-up of functions exported by system modules. Optional and late-bound system
// functions are reached only through these helpers.
#pragma once

#include "platform/win32.h"

namespace pavoke::platform {

template <typename Fn>
Fn ModuleFunction(HMODULE module, const char* function_name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, function_name)));
}

// Only a module that is already loaded (safe where loading is not, as on a crash path); null
// when it is not loaded or does not export the function.
template <typename Fn>
Fn LoadedModuleFunction(const char16_t* module_name, const char* function_name) {
  return ModuleFunction<Fn>(GetModuleHandleW(module_name), function_name);
}

// Loads the module when needed; null when the module or the function is not there.
template <typename Fn>
Fn SystemFunction(const char16_t* module_name, const char* function_name) {
  HMODULE module = GetModuleHandleW(module_name);
  if (module == nullptr) module = LoadLibraryW(module_name);
  return ModuleFunction<Fn>(module, function_name);
}

}  // namespace pavoke::platform
