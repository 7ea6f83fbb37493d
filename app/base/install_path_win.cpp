#include "app/base/install_path.h"

#include <vector>

#include "platform/win32.h"

namespace pavoke::app {

std::optional<std::u16string> ReadUserRegistryString(const char16_t* key, const char16_t* value,
                                                     size_t max_units) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // One unit more than allowed, so a value that only just does not fit is seen as too long.
  std::vector<char16_t> buffer(max_units + 1, u'\0');
  DWORD type = 0;
  DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
  const LSTATUS status = RegQueryValueExW(handle, value, nullptr, &type,
                                          reinterpret_cast<BYTE*>(buffer.data()), &bytes);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  // The stored data need not end with a terminator.
  size_t units = bytes / sizeof(char16_t);
  while (units > 0 && buffer[units - 1] == u'\0') --units;
  if (units == 0 || units + 1 > max_units) return std::nullopt;
  return std::u16string(buffer.data(), units);
}

std::optional<std::u16string> ReadInstallPath() {
  return ReadUserRegistryString(kPavokeRegistryKey, kInstallPathValue, kInstallPathUnits);
}

}  // namespace pavoke::app
