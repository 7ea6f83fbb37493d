// Small Windows helpers of the IME code base.
#pragma once

#include <cstdint>
#include <string>

#include "absl/status/status.h"
#include "absl/strings/string_view.h"

namespace sorq {

class WinUtil {
 public:
  // `message` + ": error_code=" + the error in decimal; 2 and 3 are not-found, 5
  // permission-denied, 183 already-exists, anything else unknown. Error 0 is OK.
  static absl::Status StatusFromWin32Error(uint32_t error, absl::string_view message);

  // Whether the process runs as a service (session 0, or a local system, local service
  // or network service logon). False when that cannot be told.
  static bool IsServiceProcess(bool* is_service);

  // The NT device form (\Device\HarddiskVolume3\dir\file.exe) of an existing file or
  // folder; false when it cannot be opened or asked.
  static bool GetFinalNtPath(const std::u16string& path, std::u16string* nt_path);

  // The NT device form of the image of process `process_id`.
  static bool GetProcessImagePath(uint32_t process_id, std::u16string* image_path);

  // ShellExecute of `file` with `verb` and `parameters` (may be null) in the system folder;
  // true when the shell accepted it.
  static bool ShellOpenInSystemFolder(const char16_t* verb, const char16_t* file,
                                      const char16_t* parameters);
};

}  // namespace sorq
