// Whether the log-info plug-in that a crash block names may be loaded and called: it must lie
// in the crashed program's own folder tree, and its entry offset must fall in an executable
// section of its image. (The caller also requires a trusted signature.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pavoke::reporter {

// Whether `path` names a file below the folder of `program` (both full paths; "\" or "/";
// compared without case). Paths with "." or ".." parts are refused.
bool IsInProgramTree(std::u16string_view path, std::u16string_view program);

// Whether `offset` (relative to the image base) falls inside a section of the PE image whose
// headers are `headers` that is marked executable. False for headers that do not parse.
bool IsExecutableOffset(const uint8_t* headers, size_t size, uint32_t offset);

}  // namespace pavoke::reporter
