// The crash signature: a hash over the program version, the exception code and the stack
// signature that names the same crash on every machine, and the CrashInfo bytes built on it.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "reporter/common/md5.h"

namespace pavoke::reporter {

uint32_t AppVersionNumber(uint16_t major, uint16_t minor, uint32_t build);
// "AppVer=<n>&code=<hex>&" and the stack signature, lower-cased: the bytes that are hashed.
std::string CrashSignatureText(uint16_t major, uint16_t minor, uint32_t build,
                               uint32_t exception_code, std::string_view stack_signature);
// The 32 upper-case hexadecimal digits of the digest.
std::string CrashHashText(const Md5Digest& digest);

// The digest, then "%08X" of `now` with bit 0 standing for the block's time bit.
std::array<uint8_t, 24> CrashInfoBytes(const Md5Digest& digest, std::time_t now, bool time_bit);

}  // namespace pavoke::reporter
