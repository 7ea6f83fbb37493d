// The tests' own COM servers (activex/tests/axtest/, web_browser/tests/browsertest/):
// registered in the test prefix, and read back through the functions their DLLs export.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"

namespace UiLib::testing {

inline void SetMachineClassValue(const std::u16string& key, const char16_t* name,
                                 const std::u16string& value) {
  HKEY hkey = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &hkey, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(hkey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
  RegCloseKey(hkey);
}

// Among the prefix's machine classes: Wine's COM reads HKEY_CLASSES_ROOT from the machine's
// classes only, not the per-user ones under HKCU\Software\Classes. Writing the same values
// again is harmless, so parallel cases need no lock; the prefix keeps them.
inline void RegisterInprocServer(const char16_t* clsid, const std::u16string& dll) {
  const std::u16string server =
      std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32";
  SetMachineClassValue(server, nullptr, dll);
  SetMachineClassValue(server, u"ThreadingModel", u"Apartment");
}

// A function exported by the copy of `module` that COM loaded; null while none is loaded.
template <typename F>
F LoadedExport(const char16_t* module, const char* name) {
  HMODULE loaded = GetModuleHandleW(module);
  return loaded != nullptr
             ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(loaded, name)))
             : nullptr;
}

}  // namespace UiLib::testing
