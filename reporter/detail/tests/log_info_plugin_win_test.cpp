// The log-info plug-in under Wine: a PE DLL of the tests, called only when the gate lets it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "reporter/detail/log_info_plugin_win.h"
#include "testing/test_support.h"

namespace pavoke::reporter {
namespace {

using pavoke::testing::WinPath;

// An HMODULE is the module's load address, so the export's address minus it is the offset from the
// image base. Returns 0 when the DLL does not load or has no such export. The offset stays valid
// after FreeLibrary because it does not depend on where the image was loaded.
uint32_t EntryOffset(const std::u16string& dll, const char* name) {
  HMODULE module = LoadLibraryW(dll.c_str());
  if (module == nullptr) return 0;
  const auto address = reinterpret_cast<uintptr_t>(GetProcAddress(module, name));
  const uint32_t offset =
      address == 0 ? 0 : static_cast<uint32_t>(address - reinterpret_cast<uintptr_t>(module));
  FreeLibrary(module);
  return offset;
}

// Makes one call that passes every check, then five that each fail a single one, told apart by the
// last line logged.
TEST(LogInfoPlugin, CalledOnlyThroughTheGate) {
  pavoke::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "app" / "plugins");
  std::filesystem::create_directories(dir.path() / "other");
  std::filesystem::copy_file(LOG_INFO_PLUGIN, dir.path() / "app" / "plugins" / "loginfo.dll");
  std::filesystem::copy_file(LOG_INFO_PLUGIN, dir.path() / "other" / "loginfo.dll");
  // The plug-in's bytes under the name of a module the system already holds: loading the path
  // hands back the system's module.
  std::filesystem::copy_file(LOG_INFO_PLUGIN, dir.path() / "app" / "plugins" / "kernel32.dll");
  const std::u16string system_name = WinPath(dir.path() / "app" / "plugins" / "kernel32.dll");
  // app.exe is never created: only its path is needed, to name the program's folder.
  const std::u16string program = WinPath(dir.path() / "app" / "app.exe");
  const std::u16string inside = WinPath(dir.path() / "app" / "plugins" / "loginfo.dll");
  const std::u16string outside = WinPath(dir.path() / "other" / "loginfo.dll");
  // The three copies have the same bytes, so offsets taken from this one hold for the others too.
  // A refusal of those is therefore about the path or the module, not the offset.
  const uint32_t entry = EntryOffset(inside, "LogInfo");
  const uint32_t data = EntryOffset(inside, "plugin_data");
  ASSERT_NE(entry, 0u);
  ASSERT_NE(data, 0u);

  const uint32_t block = 1234;
  LogInfoArguments arguments{&block, u"HASH", u"C:\\r\\mini.dmp", u"C:\\r\\app.txt"};
  std::u16string checked;
  // Stands in for the signature check and tests the hold as well: if the file can be opened for
  // writing at this moment, it reports the plug-in as untrusted and the successful call below
  // fails.
  const PluginSignerCheck trusted = [&](const HeldFile& file, std::u16string& signer) {
    const std::u16string& path = file.path();
    checked = path;
    // The file is held: nobody may change it while it is checked and called.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (writer != INVALID_HANDLE_VALUE) {
      CloseHandle(writer);
      return false;
    }
    signer = u"Veltrix";
    return true;
  };
  const PluginSignerCheck untrusted = [](const HeldFile&, std::u16string&) { return false; };
  std::vector<std::string> lines;
  const UploadLog log = [&](const std::string& line) { lines.push_back(line); };

  std::string package = "unchanged";
  ASSERT_TRUE(GetPluginPackage(inside, program, entry, arguments, trusted, package, log));
  // Shows each argument arriving in its place: the plug-in reads 1234 through the block pointer,
  // and it gets an empty string and a zero that LogInfoArguments does not carry.
  EXPECT_EQ(package,
            "block=1234 hash=HASH empty=1 mini=C:\\r\\mini.dmp text=C:\\r\\app.txt zero=0");
  EXPECT_EQ(checked, inside);

  struct Case {
    std::u16string dll;
    uint32_t offset;
    const PluginSignerCheck* check;
    const char* log;
  };
  // Each row changes one thing from the accepted call. The last one passes the path, offset and
  // signer checks and is refused only once the path is loaded and a different module comes back.
  const Case refused[] = {
      {inside, 0, &trusted, "GetLogInfo, dwGetLogInfoOff=0"},
      {outside, entry, &trusted,
       "GetLogInfo: the plug-in is not in the program's folder; the zip package is used"},
      {inside, data, &trusted,
       "GetLogInfo: the entry offset is not in code; the zip package is used"},
      {inside, entry, &untrusted,
       "GetLogInfo: the plug-in is not trusted; the zip package is used"},
      {system_name, entry, &trusted,
       "GetLogInfo: the loaded module is not the plug-in checked; the zip package is used"},
  };
  for (const auto& c : refused) {
    lines.clear();
    package = "unchanged";
    EXPECT_FALSE(GetPluginPackage(c.dll, program, c.offset, arguments, *c.check, package, log));
    // A refusal must leave the caller's package as it was.
    EXPECT_EQ(package, "unchanged");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.log);
  }
}

}  // namespace
}  // namespace pavoke::reporter
