// The IPC key that names a server's pipe: 32 characters of [0-9a-f].
#pragma once

#include <string>
#include <string_view>

#include "ipc/ipc.pb.h"

namespace sorq {

// True for exactly 32 characters of "0"-"9" and "a"-"f" (lower case only); otherwise logs
// why at ERROR and returns false.
bool IsWellFormedKey(const std::string& key);

// The bytes of a key file into `info`: one serialised IPCPathInfo whose key is well formed.
// False (logged, `info` cleared) when they do not parse or the key is not well formed.
bool ParseKeyFile(std::string_view bytes, ipc::IPCPathInfo* info);

// The first 16 bytes of `digest` as 32 lower-case hexadecimal digits, high half first.
std::string KeyFromDigest(const std::string& digest);

}  // namespace sorq
