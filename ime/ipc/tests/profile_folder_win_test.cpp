// The profile folder is prefix state: these cases hold its lock with the key-file cases.
#include <gtest/gtest.h>

#include "ime/base/system_util.h"
#include "ime/base/util.h"
// clang-format off
#include "platform/win32.h"
// clang-format on

namespace sorq {
namespace {

std::string KnownLocalLow() {
  PWSTR path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppDataLow, 0, nullptr, &path))) {
    Util::WideToUtf8(path, &out);
  }
  CoTaskMemFree(path);
  return out;
}

bool IsFolder(const std::string& path) {
  const DWORD a = GetFileAttributesW(Util::Utf8ToWide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TEST(ProfileFolder, UnderTheLowIntegrityFolderAndCreated) {
  const std::string base = KnownLocalLow();
  ASSERT_FALSE(base.empty());
  const std::string folder = SystemUtil::GetProfileFolder();
  EXPECT_EQ(folder, base + "\\Veltrix\\Pavoke");
  EXPECT_TRUE(IsFolder(base + "\\Veltrix"));
  EXPECT_TRUE(IsFolder(folder));
}

TEST(ProfileFolder, SecondCallDoesNotLookAgain) {
  const std::string folder = SystemUtil::GetProfileFolder();
  const std::u16string wide = Util::Utf8ToWide(folder);
  // Only an empty folder is removed; other cases may have left files in it.
  if (!RemoveDirectoryW(wide.c_str())) GTEST_SKIP() << "profile folder in use";
  EXPECT_EQ(SystemUtil::GetProfileFolder(), folder);
  EXPECT_FALSE(IsFolder(folder));
  CreateDirectoryW(wide.c_str(), nullptr);
}

}  // namespace
}  // namespace sorq
