// A module's resource as bytes.
#pragma once

#include <cstddef>

#include "platform/win32.h"

namespace UiLib::detail {

// The bytes belong to the module and live as long as it is loaded.
struct ModuleResource {
  const void* bytes = nullptr;
  size_t size = 0;

  explicit operator bool() const { return bytes != nullptr && size != 0; }
};

// Empty when the module has no such resource or it holds no bytes.
inline ModuleResource FindModuleResource(HMODULE module, const char16_t* name,
                                         const char16_t* type) {
  HRSRC found = FindResourceW(module, name, type);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  ModuleResource resource{loaded != nullptr ? LockResource(loaded) : nullptr,
                          SizeofResource(module, found)};
  return resource ? resource : ModuleResource{};
}

}  // namespace UiLib::detail
