// Where the crash reporter is, and the command line that hands it a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pavoke::app {

inline constexpr char16_t kReporterFileName[] = u"\\crashdesk_64.exe";
// The reporter path, terminator included, fits this many units.
inline constexpr size_t kReporterPathUnits = 261;

// The reporter inside the install folder: `install_folder` + "\crashdesk_64.exe" when the folder
// is an absolute path ("X:\..." or "\\server\...") and the result fits kReporterPathUnits units
// with its terminator; empty otherwise, so that nothing is started from a path the search order
// or the current drive would decide.
std::u16string ReporterPathIn(const std::optional<std::u16string>& install_folder);

// Writes "\"<reporter>\" /buginfo:<event>:<process>:<block>:<pid> /extinfo:<ext>" into `out`
// (`units` units with the terminator): each handle and address as upper-case hexadecimal digits,
// as many as a pointer of the build has (16 for x64, 8 for x86), the process id in decimal. Returns
// the number of units, or -1 when it did not fit.
int32_t FormatReporterCommandLine(char16_t* out, size_t units, const char16_t* reporter,
                                  const void* event, const void* process, const void* block,
                                  uint32_t process_id, const void* ext_info);

}  // namespace pavoke::app
