// The state of the Wine prefix that the road sets up: where the product's folders lie, and
// the install folder in the registry.
#include <cstdio>
#include <string>

#include "app/base/install_path.h"
#include "demo/commands.h"
#include "ime/base/product_paths.h"
#include "ime/base/system_util.h"
#include "ime/base/util.h"
#include "ime/ipc/ipc_client.h"
#include "platform/win32.h"
#include "platform/utf.h"

namespace pavoke::demo {

namespace {

// Wine names only paths whose folders exist; the reporter's log folder, say, comes with its
// first crash. The rest of the path is appended to the deepest folder Wine names.
std::string UnixPath(const std::u16string& windows_path) {
  std::u16string head = windows_path;
  std::string tail;
  for (;;) {
    if (char* unix_path = wine_get_unix_file_name(head.c_str())) {
      std::string out(unix_path);
      HeapFree(GetProcessHeap(), 0, unix_path);
      return out + tail;
    }
    const size_t cut = head.find_last_of(u'\\');
    if (cut == std::u16string::npos || cut < 3) return std::string();
    tail = "/" + pavoke::platform::Utf16ToUtf8(head.substr(cut + 1)) + tail;
    head.resize(cut);
  }
}

void PrintPath(const char* what, const std::u16string& windows_path) {
  std::printf("%s\t%s\t%s\n", what, pavoke::platform::Utf16ToUtf8(windows_path).c_str(),
              UnixPath(windows_path).c_str());
}

// The crash reporter's report folder, LocalAppDataLow's "Veltrix" (the GUID spelt out: no GUID
// library is needed), and its log in the roaming folder.
std::u16string ReportFolder() {
  constexpr GUID kLocalAppDataLow = {
      0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
  PWSTR known = nullptr;
  if (FAILED(SHGetKnownFolderPath(kLocalAppDataLow, 0, nullptr, &known))) return u"";
  std::u16string folder = std::u16string(known) + u"\\Veltrix";
  CoTaskMemFree(known);
  return folder;
}

std::u16string ReporterLog() {
  char16_t roaming[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, roaming, CSIDL_APPDATA, TRUE)) return u"";
  return std::u16string(roaming) + u"\\Veltrix\\Logs\\crashdesk_64.tlg";
}

}  // namespace

int PrintPaths() {
  const std::u16string profile = sorq::Util::Utf8ToWide(sorq::SystemUtil::GetProfileFolder());
  const std::u16string data = ime::GetDataDirectory().ToStdWString();
  const std::u16string tip = ime::GetTipDllPath();
  const std::u16string reports = ReportFolder();
  const std::u16string reporter_log = ReporterLog();
  if (profile.empty() || data.empty() || tip.empty() || reports.empty() || reporter_log.empty()) {
    std::printf("paths\tunknown\n");
    return 1;
  }
  PrintPath("profile", profile);
  PrintPath("data", data);
  PrintPath("tip", tip);
  PrintPath("reports", reports);
  PrintPath("reporter_log", reporter_log);
  return 0;
}

int InstallPath(const std::vector<std::u16string>& args) {
  if (args.empty()) return 2;
  if (args[0] == u"get") {
    const auto value = app::ReadInstallPath();
    std::printf("install_path\t%s\n",
                value ? pavoke::platform::Utf16ToUtf8(*value).c_str() : "absent");
    return 0;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, app::kPavokeRegistryKey, 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return 1;
  }
  LSTATUS status = ERROR_INVALID_PARAMETER;
  if (args[0] == u"set" && args.size() == 2) {
    const std::u16string& path = args[1];
    status = RegSetValueExW(key, app::kInstallPathValue, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(path.c_str()),
                            static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
  } else if (args[0] == u"delete") {
    status = RegDeleteValueW(key, app::kInstallPathValue);
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 0 : 1;
}

int StopServer(const std::u16string& server_path) {
  // The IPC name of the converter server's pipe and key file.
  const bool ended = sorq::TerminateServer("session", pavoke::platform::Utf16ToUtf8(server_path));
  std::printf("stop_server\t%s\n", ended ? "ok" : "another program serves the pipe");
  return ended ? 0 : 1;
}

}  // namespace pavoke::demo
