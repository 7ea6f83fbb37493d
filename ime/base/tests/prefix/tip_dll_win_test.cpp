// These cases put the text-service DLL into the prefix's 32-bit system folder.
#include <gtest/gtest.h>

#include "ime/base/product_paths.h"
#include "platform/win32.h"
#include "testing/test_support.h"

namespace pavoke::ime {
namespace {

class TipDll : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = GetTipDllPath();
    ASSERT_FALSE(path_.empty());
    DeleteFileW(path_.c_str());
  }
  void TearDown() override { DeleteFileW(path_.c_str()); }

  // Copied beside it and renamed, so that a reader never sees half a file.
  bool PutDll() const {
    const std::u16string part = path_ + u".part";
    return CopyFileW(pavoke::testing::WinPath(PAVOKE_TIP_VERSION_DLL).c_str(), part.c_str(),
                     FALSE) &&
           MoveFileExW(part.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
  }

  std::u16string path_;
};

TEST_F(TipDll, PresentGivesItsVersionWordsAndText) {
  ASSERT_TRUE(PutDll());
  const FileVersion version = GetTipDllVersion();
  EXPECT_EQ(version.major, 3u);
  EXPECT_EQ(version.minor, 1u);
  EXPECT_EQ(version.build, 4u);
  EXPECT_EQ(version.revision, 15u);
  EXPECT_EQ(GetTipDllVersionString().ToStdWString(), u"3.1.4.15");
  // Cached once found.
  DeleteFileW(path_.c_str());
  EXPECT_EQ(GetTipDllVersionString().ToStdWString(), u"3.1.4.15");
  EXPECT_EQ(GetTipDllVersion().major, 0u);
}

TEST_F(TipDll, MissingGivesZerosAndAnEmptyTextThatIsNotCached) {
  const FileVersion version = GetTipDllVersion();
  EXPECT_EQ(version.major + version.minor + version.build + version.revision, 0u);
  EXPECT_TRUE(GetTipDllVersionString().empty());
  ASSERT_TRUE(PutDll());
  EXPECT_EQ(GetTipDllVersionString().ToStdWString(), u"3.1.4.15");
}

}  // namespace
}  // namespace pavoke::ime
