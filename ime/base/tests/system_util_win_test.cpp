// System answers under Wine. The profile folder's own tests sit with the key-file tests,
// which hold the lock on that folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "ime/base/system_util.h"
#include "ime/base/tests/log_capture.h"
#include "ime/base/util.h"
// clang-format off
#include "platform/win32.h"
// clang-format on

namespace sorq {
namespace {

TEST(SystemUtilWin, UserSidText) {
  const std::string sid = SystemUtil::GetUserSidText();
  EXPECT_TRUE(std::regex_match(sid, std::regex("S-1-5-21(-[0-9]+)+"))) << sid;
  EXPECT_EQ(SystemUtil::GetUserSidText(), sid);
}

TEST(SystemUtilWin, VersionAndArchitecture) {
  EXPECT_TRUE(SystemUtil::IsWindowsX64());
  const std::string version = SystemUtil::GetOSVersionString();
  EXPECT_TRUE(std::regex_match(version, std::regex(R"(Windows\.\d+\.\d+\.\d+\.\d+)"))) << version;
  // Wine 8 presents itself as Windows 7 SP1 (Windows.6.1.1.0) unless the prefix says
  // otherwise; the answer must agree with the version reported.
  int major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(version.c_str(), "Windows.%d.%d", &major, &minor), 2);
  EXPECT_EQ(SystemUtil::IsWindows8OrLater(), major > 6 || (major == 6 && minor >= 2)) << version;
}

TEST(SystemUtilWin, SystemFolder) {
  const char16_t* dir = SystemUtil::GetSystemDir();
  ASSERT_NE(dir, nullptr);
  char16_t expected[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(expected, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(dir), std::u16string(expected));
  EXPECT_EQ(SystemUtil::GetSystemDir(), dir);
}

TEST(SystemUtilWin, NoServerFolderInThisProgram) {
  testing::LogCapture log;
  EXPECT_EQ(SystemUtil::GetServerFolder(), "");
  EXPECT_EQ(SystemUtil::GetServerPath(), "");
  EXPECT_EQ(SystemUtil::GetToolPath(), "");
  EXPECT_EQ(log.Count("LOG(ERROR) empty server_directory ."), 3);
}

TEST(SystemUtilWin, WideToUtf8) {
  std::string out = "kept";
  EXPECT_EQ(Util::WideToUtf8(u"词库", &out), 7);
  EXPECT_EQ(out, "词库");
  EXPECT_EQ(Util::WideToUtf8(u"", &out), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Util::Utf8ToWide("词库"), u"词库");
  EXPECT_EQ(Util::Utf8ToWide(""), u"");
}

}  // namespace
}  // namespace sorq
