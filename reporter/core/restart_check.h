// Which program the reporter may start again after a crash: the block names it, but the block
// is the crashed process's memory, so it is held against the process's real image.
#pragma once

#include <string_view>

namespace pavoke::reporter {

// True when `program` is an absolute path ("X:\..." or "\\server\...") without "." or ".."
// parts that equals `image` or lies in the folder of `image` or below it. Windows paths: "/"
// counts as "\" and letters compare without case.
bool RestartTargetAllowed(std::u16string_view program, std::u16string_view image);

}  // namespace pavoke::reporter
