#include "platform/win32.h"
#include "reporter/common/local_drive.h"

namespace pavoke::reporter {

bool IsLocalDrivePath(std::u16string_view path) {
  if (!IsDriveLetterPath(path)) return false;
  const char16_t root[4] = {path[0], u':', u'\\', u'\0'};
  switch (GetDriveTypeW(reinterpret_cast<const WCHAR*>(root))) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK:
      return true;
    default:  // a network drive, or no drive at all
      return false;
  }
}

}  // namespace pavoke::reporter
