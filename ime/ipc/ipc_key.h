// The IPC key that names a server's pipe: 32 characters of [0-9a-f].
#pragma once

#include <string>

namespace sorq {

// True for exactly 32 characters of "0"-"9" and "a"-"f" (lower case only); otherwise logs
// why at ERROR and returns false.
bool IsWellFormedKey(const std::string& key);

// The first 16 bytes of `digest` as 32 lower-case hexadecimal digits, high half first.
std::string KeyFromDigest(const std::string& digest);

}  // namespace sorq
