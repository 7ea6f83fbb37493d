// An open file as the system sees it: a HANDLE under Win32, a descriptor on POSIX. Both
// use -1 for "not open".
#pragma once

#include <cstdint>

namespace pavoke::qvkv {

using FileHandle = intptr_t;
constexpr FileHandle kInvalidFileHandle = -1;

}  // namespace pavoke::qvkv
