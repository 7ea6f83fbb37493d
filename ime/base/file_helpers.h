// Whole-file reads and writes and folder clean-up, each behind the path check. Windows build
// only; file handles are Win32 HANDLEs.
#pragma once

#include <cstdint>
#include <string>

#include "ime/base/wide_string.h"

namespace pavoke::ime {

// The file's bytes (up to 4 GiB); empty for an unsafe path, a missing or empty file, or a
// failed read. Bytes the read did not deliver stay 0.
std::string ReadFileToString(WideString path);

// Replaces the file's content with `count` bytes of `data`, creating the file (not its
// folder). Returns -1 when the file cannot be opened, 0 when the write fails, else the number
// of bytes written.
int64_t WriteWholeFile(const WideString& path, const void* data, uint32_t count);

// Writes at `offset` when the offset is 0 or more and lies within a non-empty file, otherwise
// at the handle's current position. Returns -1 for a null or invalid handle, 0 when the write
// fails (or `count` is negative), else the number of bytes written.
int32_t WriteFileAt(void* file, const void* data, int32_t count, int32_t offset);

// Deletes everything inside `folder` but the top-level entry named exactly `keep` (none when
// empty); nothing for an empty or unsafe folder path. Entries that cannot be deleted are left;
// links to folders are removed, never followed.
void DeleteDirectoryContents(WideString folder, WideString keep);

}  // namespace pavoke::ime
