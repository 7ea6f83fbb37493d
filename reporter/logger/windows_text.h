// The reporter's Windows headers and its UTF-16 texts at the Win32 boundary: the reporter keeps
// char16_t text, which is WCHAR under Winelib and has WCHAR's layout under MinGW.
#pragma once

#include <string>

#include "platform/win32.h"
#if defined(PAVOKE_MINGW)
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
#endif

namespace pavoke::reporter {

static_assert(sizeof(WCHAR) == sizeof(char16_t));

inline const WCHAR* W(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }
inline WCHAR* W(char16_t* text) { return reinterpret_cast<WCHAR*>(text); }
inline const char16_t* U(const WCHAR* text) { return reinterpret_cast<const char16_t*>(text); }

// Typed look-up of an export of a system module, loaded when needed.
template <typename Fn>
Fn SystemExport(const char16_t* module_name, const char* function_name) {
  HMODULE module = GetModuleHandleW(W(module_name));
  if (module == nullptr) module = LoadLibraryW(W(module_name));
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, function_name)));
}

// The executable's own path.
inline std::u16string ModulePath() {
  WCHAR path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::u16string(U(path), n);
}

}  // namespace pavoke::reporter
