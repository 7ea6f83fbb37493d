// Where the companion keeps its data, where the input method's text service lies, and
// whether an update is being installed. Windows build only.
#pragma once

#include <cstdint>
#include <string>

#include "ime/base/wide_string.h"

namespace pavoke::ime {

// The short (8.3) form of the roaming application-data folder followed by "\Veltrix\Pavoke\",
// created when missing and cached after the first success; always ends with "\". Empty when
// no application-data folder could be found in 10 tries 100 ms apart.
WideString GetDataDirectory();
// The data folder under a given roaming folder, which must exist: its short form followed by
// "\Veltrix\Pavoke\", created; `created` tells whether the folder chain now exists. Empty when
// the folder has no short form.
WideString DataDirectoryIn(const WideString& roaming_folder, bool* created);

// The 32-bit system folder followed by "\pavoke_tip.dll"; empty when the folder is unknown.
std::u16string GetTipDllPath();

// The four words of a file's fixed version.
struct FileVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t revision = 0;
};

// All zero when the file has no readable version.
FileVersion GetFileVersion(const WideString& path);
// All zero when the text-service DLL is missing.
FileVersion GetTipDllVersion();
// "major.minor.build.revision" of the text-service DLL, cached once found; empty (and not
// cached) while the DLL is missing.
WideString GetTipDllVersionString();

// True while the installer's marker "setup\setup.ini" in the data folder is younger than 60 s.
bool IsUpdating();
// The same for a given marker file and "now" in Unix seconds: true when the file can be opened
// for shared reading and was created less than 60 s before `now_unix_seconds`. A creation
// time in the future counts as not updating.
bool IsUpdatingAt(const WideString& marker, int64_t now_unix_seconds);

}  // namespace pavoke::ime
