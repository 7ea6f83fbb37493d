/*
 * Runs the path, update-marker and version functions against real folders and files and compares
 * the answers with what Win32 itself reports. Expected paths are built from the shell's own folder
 * lookup, so they fit the account the tests run under. Where folders or markers must be made,
 * removed or held open, a temporary folder takes the place of the real one.
 */
#include "ime/base/product_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "testing/test_support.h"

namespace pavoke::ime {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::TempDir;

// A missing path yields INVALID_FILE_ATTRIBUTES, which has all bits set, so the directory bit
// alone would take it for a folder.
bool IsFolder(const WideString& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The path must exist, because the system looks up the 8.3 names on disk; for a missing path the
// zeroed buffer gives an empty string.
std::u16string ShortForm(const std::u16string& path) {
  WCHAR out[MAX_PATH] = {};
  GetShortPathNameW(path.c_str(), out, MAX_PATH);
  return reinterpret_cast<const char16_t*>(out);
}

bool EndsWith(const std::u16string& text, const std::u16string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(DataDirectory, IsTheRoamingFolderOfTheProduct) {
  const WideString folder = GetDataDirectory();
  const std::u16string text = folder.ToStdWString();
  EXPECT_TRUE(EndsWith(text, u"\\Veltrix\\Pavoke\\")) << folder.ToUtf8();
  EXPECT_TRUE(IsFolder(folder));
  WCHAR appdata[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, appdata, CSIDL_APPDATA, FALSE));
  // Shortening the roaming part alone is enough: "Veltrix" and "Pavoke" have at most 8 characters
  // and no blanks, so they already are valid 8.3 names.
  EXPECT_EQ(text, ShortForm(reinterpret_cast<const char16_t*>(appdata)) + u"\\Veltrix\\Pavoke\\");
  EXPECT_TRUE(GetDataDirectory().Equals(folder));
}

TEST(DataDirectory, SetupPathLiesInItsSetupFolder) {
  const std::u16string folder = GetDataDirectory().ToStdWString();
  WideString setup;
  setup.GetSetupPath();
  EXPECT_EQ(setup.ToStdWString(), folder + u"setup\\PavokeSetup.exe");
  EXPECT_TRUE(IsFolder(WideString((folder + u"setup").c_str())));
}

TEST(DataDirectory, LongRoamingFolderGivesTheShortFormAndIsRecreated) {
  TempDir temp;
  const fs::path roaming = temp.path() / "A Rather Long Roaming Folder Name";
  fs::create_directories(roaming);
  const WideString roaming_win(pavoke::testing::WinPath(roaming).c_str());
  bool created = false;
  const WideString folder = DataDirectoryIn(roaming_win, &created);
  EXPECT_TRUE(created);
  ASSERT_EQ(folder.ToStdWString(), ShortForm(roaming_win.ToStdWString()) + u"\\Veltrix\\Pavoke\\");
  // An 8.3 name holds no blank, so finding "A Rather" means the long form came through. This needs
  // a volume that keeps short names.
  EXPECT_EQ(folder.ToStdWString().find(u"A Rather"), std::u16string::npos) << folder.ToUtf8();
  EXPECT_TRUE(fs::is_directory(roaming / "Veltrix" / "Pavoke"));

  // Removes both product levels but leaves the roaming folder, so the next call has to make two
  // folders again.
  fs::remove_all(roaming / "Veltrix");
  EXPECT_TRUE(DataDirectoryIn(roaming_win, &created).Equals(folder));
  EXPECT_TRUE(created);
  EXPECT_TRUE(fs::is_directory(roaming / "Veltrix" / "Pavoke"));

  // When the roaming folder itself is absent the result is empty, and `created` has to go back
  // from true to false.
  EXPECT_TRUE(
      DataDirectoryIn(WideString(pavoke::testing::WinPath(temp.path() / "gone").c_str()), &created)
          .empty());
  EXPECT_FALSE(created);
}

TEST(UpdateMarker, CountsForSixtySecondsAfterItsCreation) {
  TempDir temp;
  const fs::path marker_path = temp.path() / "setup" / "setup.ini";
  pavoke::testing::WriteFile(marker_path, "[setup]\r\n");
  const WideString marker(pavoke::testing::WinPath(marker_path).c_str());
  // The age is counted from the creation time stored with the file, which keeps the limits below
  // exact. This handle must be closed before the exclusive open further down, which would
  // otherwise fail with a sharing violation.
  HANDLE file = CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME created;
  ASSERT_TRUE(GetFileTime(file, &created, nullptr, nullptr));
  CloseHandle(file);
  // FILETIME counts 100 ns steps since 1601: dividing by 10000000 gives seconds, and 11644473600
  // seconds lie between 1601 and 1970. For example 116444736000000000 becomes 0. The high half is
  // widened before the shift, as a 32-bit value cannot be shifted by 32.
  const int64_t created_unix =
      static_cast<int64_t>(
          ((static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime) /
          10000000) -
      11644473600;

  // The window is half open: second 59 still counts, second 60 does not. A marker created after
  // the given time (-5) does not count either.
  struct Case {
    int64_t age;
    bool updating;
  } cases[] = {{0, true}, {30, true}, {59, true}, {60, false}, {61, false}, {-5, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsUpdatingAt(marker, created_unix + c.age), c.updating) << c.age;
  }

  // A marker held open for writing by the installer cannot be read: not updating.
  HANDLE writer = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // An age of 1 second would count by time alone, so the refusal comes from the writer's share
  // mode of 0.
  EXPECT_FALSE(IsUpdatingAt(marker, created_unix + 1));
  CloseHandle(writer);
  EXPECT_FALSE(IsUpdatingAt(WideString(pavoke::testing::WinPath(temp.path() / "none.ini").c_str()),
                            created_unix));
}

TEST(FileVersion, ReadsTheFourWords) {
  const WideString dll(pavoke::testing::WinPath(PAVOKE_TIP_VERSION_DLL).c_str());
  const FileVersion version = GetFileVersion(dll);
  EXPECT_EQ(version.major, 3u);
  EXPECT_EQ(version.minor, 1u);
  EXPECT_EQ(version.build, 4u);
  EXPECT_EQ(version.revision, 15u);

  TempDir temp;
  pavoke::testing::WriteFile(temp.path() / "plain.dll", "not a module");
  for (const WideString& path :
       {WideString(pavoke::testing::WinPath(temp.path() / "plain.dll").c_str()),
        WideString(pavoke::testing::WinPath(temp.path() / "missing.dll").c_str()), WideString()}) {
    const FileVersion none = GetFileVersion(path);
    EXPECT_EQ(none.major + none.minor + none.build + none.revision, 0u) << path.ToUtf8();
  }
}

TEST(TipDll, LiesInTheThirtyTwoBitSystemFolder) {
  WCHAR folder[MAX_PATH] = {};
  // CSIDL_SYSTEMX86 is SysWOW64 on 64-bit Windows and System32 on 32-bit Windows, so the
  // expectation holds on both.
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_SYSTEMX86, nullptr, SHGFP_TYPE_CURRENT, folder), S_OK);
  EXPECT_EQ(GetTipDllPath(),
            std::u16string(reinterpret_cast<const char16_t*>(folder)) + u"\\pavoke_tip.dll");
}

}  // namespace
}  // namespace pavoke::ime
