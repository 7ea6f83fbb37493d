// minizip's file functions over Win32: an archive named by a Windows path and read through a
// file handle, or an archive held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"
// After the Windows headers: minizip must see the Linux build's calling convention.
#include <unzip.h>

namespace pavoke::platform {

// The "file name" given to unzOpen2_64 is a NUL-terminated UTF-16 Windows path.
zlib_filefunc64_def Win32ZipFileFunctions();

// Bytes of an in-memory archive; they must outlive the archive opened over them.
struct ZipMemory {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The "file name" given to unzOpen2_64 is a ZipMemory*.
zlib_filefunc64_def ZipMemoryFunctions();

}  // namespace pavoke::platform
