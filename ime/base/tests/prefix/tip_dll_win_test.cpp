// These cases put the text-service DLL into the prefix's 32-bit system folder.
#include <gtest/gtest.h>

#include "ime/base/product_paths.h"
#include "platform/win32.h"
#include "testing/test_support.h"

namespace pavoke::ime {
namespace {

const WCHAR* W(const std::u16string& text) { return reinterpret_cast<const WCHAR*>(text.c_str()); }

class TipDll : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = GetTipDllPath();
    ASSERT_FALSE(path_.empty());
    DeleteFileW(W(path_));
  }
  void TearDown() override { DeleteFileW(W(path_)); }

  // Copied beside it and renamed, so that a reader never sees half a file.
  bool PutDll() const {
    const std::u16string part = path_ + u".part";
    return CopyFileW(W(pavoke::testing::WinPath(PAVOKE_TIP_VERSION_DLL)), W(part), FALSE) &&
           MoveFileExW(W(part), W(path_), MOVEFILE_REPLACE_EXISTING);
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
  DeleteFileW(W(path_));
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
