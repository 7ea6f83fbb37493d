// MD5 digests of downloaded files, through OpenSSL.
#pragma once

#include <string>

namespace pavoke::app {

// Windows build only. The MD5 of the file's bytes as 32 lower-case hexadecimal digits, read
// in blocks; false when the file cannot be opened or read.
bool FileMd5Hex(const std::u16string& path, std::string* hex);

// True when two hexadecimal digests are the same, compared without case.
bool SameDigest(const std::string& a, const std::string& b);

}  // namespace pavoke::app
