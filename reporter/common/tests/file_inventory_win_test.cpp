/*
 * Runs the inventory against the real registry and file system of Windows. The test writes a small
 * tree and a key under HKEY_CURRENT_USER, lets LogFilesMd5ToFile find the folders through that
 * key, and matches the whole report with one regular expression.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reporter/common/file_inventory_win.h"  // after gtest: the Windows headers define StrDup

#include <filesystem>
#include <regex>

#include "platform/utf.h"
#include "platform/win32.h"
#include "reporter/common/registry_values_win.h"
#include "testing/test_support.h"

namespace pavoke::reporter {
namespace {

// The pointer is borrowed from the string. A temporary passed here lives until the end of the full
// expression, which is long enough for the registry calls below.
const WCHAR* W(const std::u16string& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }

// The inventory over a folder tree, its folders named by the registry as the installer does.
TEST(FileInventoryWin, ListsTheRegisteredFoldersIntoTheReportFile) {
  testing::TempDir dir;
  const std::u16string app = u"PavokeRegTest.Inventory";
  const std::u16string key = GetBugReportRegKey(app.c_str());
  std::filesystem::create_directories(dir.path() / "root" / "Logs");
  std::filesystem::create_directories(dir.path() / "root" / "sub");
  testing::WriteFile(dir.path() / "root" / "a.txt", "abc");
  testing::WriteFile(dir.path() / "root" / "~a.tmp", "abc");
  testing::WriteFile(dir.path() / "root" / "Logs" / "big.log", "x");
  testing::WriteFile(dir.path() / "root" / "sub" / "b.bin", "");

  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W(key), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                            nullptr),
            ERROR_SUCCESS);
  // Two folders separated by a semicolon: the tree with a trailing backslash, and a drive root
  // that must not be listed.
  const std::u16string install = dir.win() + u"\\root\\;C:\\";
  // Differs in case from the folder "Logs", which must be left out all the same.
  const std::u16string excluded = u"LOGS";
  RegSetValueExW(h, W(std::u16string(u"InstallDir")), 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(install.c_str()),
                 static_cast<DWORD>((install.size() + 1) * 2));
  RegSetValueExW(h, W(std::u16string(u"ExcDir")), 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(excluded.c_str()),
                 static_cast<DWORD>((excluded.size() + 1) * 2));
  RegCloseKey(h);

  const std::u16string out = dir.win() + u"\\FMD5.txt";
  const bool ok = LogFilesMd5ToFile(out, app);
  // The key is removed before the first assertion on the result, because a failing ASSERT leaves
  // the test at once and would leave the key behind.
  RegDeleteTreeW(HKEY_CURRENT_USER, W(key));
  ASSERT_TRUE(ok);
  ASSERT_TRUE(LogFilesMd5ToFile(out, u"PavokeRegTest.NoSuchApp") == false);

  const std::string root = platform::Utf16ToUtf8(dir.win()) + "\\root";
  const std::string text = testing::ReadFile(dir.path() / "FMD5.txt");
  // The files carry the current time, so only the shape of the stamp can be checked.
  const std::string stamp = R"(\[\d{4}-\d\d-\d\d \d\d-\d\d-\d\d\] )";
  // The folder path is escaped first, as its backslashes and dots would otherwise act as pattern
  // characters. The match covers the whole text, so a line for "~a.tmp" or "big.log" would break
  // it.
  const std::regex want(
      "\xEF\xBB\xBF\r\n" +
      std::regex_replace(root, std::regex(R"([\\.^$|()\[\]{}*+?])"), R"(\$&)") + "\r\n\r\n" +
      stamp + R"(\[900150983CD24FB0D6963F7D28E17F72\] \[3\]\ta\.txt\r\n)" +
      "\r\n.*\\\\sub\r\n\r\n" + stamp +
      R"(\[D41D8CD98F00B204E9800998ECF8427E\] \[0\]\tb\.bin\r\n)" + "-{40}\r\nTotal Files: 2");
  EXPECT_TRUE(std::regex_match(text, want)) << text;
}

}  // namespace
}  // namespace pavoke::reporter
