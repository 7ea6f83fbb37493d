// What the reporter reads of the machine: the Windows version and name, the processor, the
// session's user and the MD5 of files; and the system's text conversions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32.h"

namespace pavoke::reporter {

// The numbers GetVersionExW reports, the build cut to its low 16 bits.
bool GetOsVersion(uint32_t& platform, uint32_t& major, uint32_t& minor, uint32_t& build);
// "ProductName" of the registry, else the name by the version numbers.
std::u16string GetOsName();
// "ProcessorNameString" of the first processor; empty when missing.
std::u16string GetCpuName();
// The name, the version with its service pack and build, then "\r\nCPU: " and the processor.
std::u16string GetOsCpuLine();
// The user of the current session, cut to 259 characters; false when it cannot be asked.
bool GetSessionUserName(std::u16string& name);

// The signature check of the file: true when a trusted signer signed it, with the signer's name.
using SignerCheck = std::function<bool(const std::u16string& path, std::u16string& signer)>;

// "<file version>,<build time> GMT" of a module, e.g. "10.0.19041.1,2021-03-04 05:06:07 GMT".
// The copyright comes from the version information; a copyright naming Microsoft or Veltrix
// makes the file trusted, otherwise the signer check decides (`untrusted` 0 or 1). An empty
// path or a file that cannot be read gives an empty text and leaves the out-values alone.
std::u16string GetFileInfoText(const std::u16string& path, std::u16string& copyright,
                               std::u16string& signer, int& untrusted,
                               const SignerCheck& is_trusted_signer);

// The MD5 of the file as 32 upper-case digits; a file that cannot be opened is logged and
// gives the MD5 of no bytes.
std::u16string GetModuleHashStr(const std::u16string& path);

// The exception text of a record of this process's layout (see GetExceptionName of
// system_names.h).
std::u16string GetExceptionName(const EXCEPTION_RECORD* record);

// The system's conversions; a negative length runs to the terminator, a null text gives an
// empty result. AnsiToWide and WideToAnsi copy ASCII one to one and convert the rest from the
// first other character on through the ANSI code page.
std::u16string Utf8ToWide(const char* text, int length);
std::u16string AnsiToWide(const char* text, int length);
std::string WideToAnsi(const char16_t* text, int length);

}  // namespace pavoke::reporter
