/*
 * Copies Wine's answer into a string before its buffer goes back to the process heap; null becomes
 * an empty path.
 */
#include "testing/wine_path_win.h"

#include "platform/win32.h"

namespace pavoke::testing {

std::filesystem::path UnixPathOf(const std::u16string& windows_path) {
  char* unix_path = wine_get_unix_file_name(windows_path.c_str());
  std::string result = unix_path != nullptr ? unix_path : "";
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

}  // namespace pavoke::testing
