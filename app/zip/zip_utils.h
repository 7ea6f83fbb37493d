// Unpacking of a downloaded dictionary archive into its folder (a pool worker).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ime/base/wide_string.h"

namespace pavoke::app {

// What one archive may unpack to; over either limit the archive is refused.
struct ZipLimits {
  uint64_t max_total_bytes = 0;  // sum of the entries' sizes
  uint64_t max_entries = 0;      // folder entries included
  // Most bytes unpacked per byte of archive (0: any), over kZipRatioFloorBytes unpacked: an
  // archive that inflates far beyond what dictionaries do is refused before it is written.
  uint64_t max_ratio = 0;
  // Asked with the sum of the entries' sizes before anything is written, then with 0 once per
  // 4 MiB written; false refuses the archive (kZipTooLarge). Empty: never asked.
  std::function<bool(uint64_t more_bytes)> admit;
};

// Below this many unpacked bytes the ratio is not held against an archive: small files of
// repeated text inflate far, and cost nothing.
inline constexpr uint64_t kZipRatioFloorBytes = uint64_t{1} << 20;

class ZipUtils {
 public:
  enum Result : int {
    kZipOk = 0,
    kZipNotFound = 0x200,      // `folder` empty, `zipPath` blank, or no file at `zipPath`
    kZipCannotCreate = 0x200,  // an entry's file cannot be created
    kZipWriteFailed = 0x400,
    // The archive cannot be opened, an entry is damaged (also: it inflates to another size
    // than it declares), or an entry's name would leave the folder (absolute, with a drive or
    // stream colon, or climbing out with "..").
    kZipDamaged = 0x700,
    kZipReadFailed = 0x800,
    // More entries, bytes or bytes per archive byte than the limits allow, or refused by
    // their admit.
    kZipTooLarge = 0x900,
  };

  // The limits of the build settings.
  static ZipLimits DefaultLimits();

  // Windows build only. Unpacks every entry of the archive under `folder` (created when
  // missing) in stored order, replacing files of the same name, within the build settings'
  // limits. 0 only when every entry was unpacked; otherwise the code of the first entry that
  // was refused or failed, and every file and folder this call created is removed again.
  // Nothing is ever written outside `folder`.
  static int ExtractZipToDir(ime::WideString zipPath, ime::WideString folder);
  // The same with explicit limits; on success `written` (when given) receives the names of
  // the files unpacked, as stored in the archive.
  static int ExtractZipToDir(ime::WideString zipPath, ime::WideString folder,
                             const ZipLimits& limits, std::vector<std::u16string>* written);
};

// Where an entry goes: `folder` joined with the entry's name, "\" as the separator.
// False, and `target` untouched, when the name is empty, holds a NUL, starts with a
// separator, holds a colon, or the joined path fails the path check.
bool ZipEntryTarget(const ime::WideString& folder, const std::u16string& name,
                    ime::WideString* target);

}  // namespace pavoke::app
