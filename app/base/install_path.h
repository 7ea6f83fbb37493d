// The input method's install folder, as the installer records it in the registry.
#pragma once

#include <optional>
#include <string>

namespace pavoke::app {

// HKCU "Software\Veltrix\Pavoke", value "InstallPath".
inline constexpr char16_t kPavokeRegistryKey[] = u"Software\\Veltrix\\Pavoke";
inline constexpr char16_t kInstallPathValue[] = u"InstallPath";
// Paths are read into buffers of this many UTF-16 units, terminator included.
inline constexpr size_t kInstallPathUnits = 260;

// The value when it is a string that fits kInstallPathUnits units with its terminator and is
// not empty; absent otherwise (missing key or value, wrong type, too long).
std::optional<std::u16string> ReadInstallPath();

// Reads a string value of an HKCU key under the same rules.
std::optional<std::u16string> ReadUserRegistryString(const char16_t* key, const char16_t* value,
                                                     size_t max_units);

}  // namespace pavoke::app
