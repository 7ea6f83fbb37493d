// The fixed words the reporter uses for the machine and the crash: the Windows name from the
// version numbers, and the exception code's symbolic name with its details.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pavoke::reporter {

// The name of Windows by the numbers GetVersionExW reports; `service_pack` is its
// szCSDVersion text. Empty for an unknown platform id.
std::u16string OsNameFromVersion(uint32_t platform, uint32_t major, uint32_t minor,
                                 std::u16string_view service_pack);

// What the exception text needs of an exception record.
struct ExceptionFacts {
  uint32_t code = 0;
  uint64_t address = 0;
  uint32_t parameter_count = 0;
  uint64_t parameters[2] = {};
};

// The symbolic name of an exception code; any other code as "%p".
std::u16string ExceptionCodeName(uint32_t code);

// The name line, for an access violation the kind and address of the access, then
// "Address: %p" without a line break. Empty without a record.
std::u16string GetExceptionName(const ExceptionFacts* record);

}  // namespace pavoke::reporter
