// The local-drive rule: before the release the reporter opens only paths on the machine's own
// drives, whatever named them (the crashed process's loader list, the registry, the block), so
// that nothing reaches out to a network share, a pipe or a device while the program waits.
#pragma once

#include <string_view>

namespace pavoke::reporter {

// A path on a drive letter ("X:\..."), holding none of the characters no file name holds
// ('<', '>', '|', '"', '*', '?'), so that a name cut short and marked is never opened. UNC
// paths, device paths ("\\.\", "\\?\", "\??\") and relative paths are not.
bool IsDriveLetterPath(std::u16string_view path);

// A drive-letter path whose drive is fixed, removable, an optical drive or a RAM disk: not a
// network drive, not a missing one. Windows only.
bool IsLocalDrivePath(std::u16string_view path);

}  // namespace pavoke::reporter
