// Unpacking of a downloaded dictionary archive into its folder (UI thread).
#pragma once

#include "ime/base/wide_string.h"

namespace pavoke::app {

class ZipUtils {
 public:
  enum Result : int {
    kZipOk = 0,
    kZipNotFound = 0x200,      // `folder` empty, `zipPath` blank, or no file at `zipPath`
    kZipCannotCreate = 0x200,  // an entry's file cannot be created
    kZipWriteFailed = 0x400,
    // The archive cannot be opened, an entry is damaged, or an entry's name would leave the
    // folder (absolute, with a drive or stream colon, or climbing out with "..").
    kZipDamaged = 0x700,
    kZipReadFailed = 0x800,
  };

  // Windows build only. Unpacks every entry of the archive under `folder` (created when
  // missing) in stored order, replacing files of the same name. Stops at the first entry
  // that is refused or fails, removes that entry's partly written file, and returns its code;
  // 0 only when every entry was unpacked. Nothing is ever written outside `folder`.
  static int ExtractZipToDir(ime::WideString zipPath, ime::WideString folder);
};

// Where an entry goes: `folder` joined with the entry's name, "\" as the separator.
// False, and `target` untouched, when the name is empty, holds a NUL, starts with a
// separator, holds a colon, or the joined path fails the path check.
bool ZipEntryTarget(const ime::WideString& folder, const std::u16string& name,
                    ime::WideString* target);

}  // namespace pavoke::app
