// Questions about the machine, the user and the input method's folders. Each answer that
// needs a system call is worked out once per process and kept. Nothing fails towards the
// caller: failures give an empty text (or the fallback named below) and are logged.
#pragma once

#include <string>

namespace sorq {

class SystemUtil {
 public:
  // The low-integrity local application-data folder + "\Veltrix\Pavoke", created on first
  // use and kept from then on. Empty when the base folder is not available; callers then
  // skip the work that needs it.
  static std::string GetProfileFolder();

  // The converter server's folder; nothing in this program sets it, so it is empty (and
  // every call logs that).
  static std::string GetServerFolder();
  // The server folder joined with "pavoke_server.exe"; empty with an empty folder.
  static std::string GetServerPath();
  // The server folder joined with "pavoke_tool.exe"; empty with an empty folder.
  static std::string GetToolPath();

  // The SID text of the process user (S-1-5-21-...), or the account name when the token
  // cannot be read.
  static std::string GetUserSidText();

  static bool IsWindows8OrLater();
  static bool IsWindowsX64();
  // "Windows.<major>.<minor>.<service pack major>.<service pack minor>", or "Windows".
  static std::string GetOSVersionString();
  // The system folder, or null when unknown or longer than 259 units.
  static const char16_t* GetSystemDir();
};

}  // namespace sorq
