// The paint manager's zip package: a name opens a file, "membuffer" a buffer, and the package
// is replaced only when the name changes or none is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/small_zip.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
// After the Windows headers: minizip must see the Linux build's calling convention.
#include <unzip.h>

namespace UiLib {
namespace {

bool HoldsTheSmallEntry() {
  void* zip = CPaintManagerUI::GetResourceZipHandle();
  return zip != nullptr && unzLocateFile(zip, "a.txt", 0) == UNZ_OK;
}

TEST(ResourceZip, NamesReplaceThePackageAndMembufferStaysOnceOpen) {
  EXPECT_TRUE(CPaintManagerUI::GetResourcePath().IsEmpty());
  EXPECT_EQ(CPaintManagerUI::GetResourceZipHandle(), nullptr);

  pavoke::testing::TempDir dir;
  const std::vector<uint8_t>& archive = pavoke::testing::SmallZip();
  pavoke::testing::WriteFile(dir.path() / "a.zip", std::string(archive.begin(), archive.end()));
  const CUiString file = (dir.win() + u"\\\\a.zip").c_str();
  const CUiString missing = (dir.win() + u"\\\\missing.zip").c_str();

  // A missing file keeps the name and opens nothing; the same name tries again.
  CPaintManagerUI::SetResourceZip(missing);
  EXPECT_EQ(CPaintManagerUI::GetResourceZip(), missing);
  EXPECT_EQ(CPaintManagerUI::GetResourceZipHandle(), nullptr);
  pavoke::testing::WriteFile(dir.path() / "missing.zip",
                             std::string(archive.begin(), archive.end()));
  CPaintManagerUI::SetResourceZip(missing);
  EXPECT_TRUE(HoldsTheSmallEntry());

  CPaintManagerUI::SetResourceZip(file);
  EXPECT_EQ(CPaintManagerUI::GetResourceZip(), file);
  void* from_file = CPaintManagerUI::GetResourceZipHandle();
  EXPECT_TRUE(HoldsTheSmallEntry());
  CPaintManagerUI::SetResourceZip(file);  // the same name, open: kept
  EXPECT_EQ(CPaintManagerUI::GetResourceZipHandle(), from_file);

  CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()));
  EXPECT_EQ(CPaintManagerUI::GetResourceZip(), CUiString(u"membuffer"));
  void* from_memory = CPaintManagerUI::GetResourceZipHandle();
  EXPECT_TRUE(HoldsTheSmallEntry());
  // While "membuffer" is current another buffer changes nothing, even a damaged one.
  const std::vector<uint8_t> garbage(64, 0x5a);
  CPaintManagerUI::SetResourceZip(garbage.data(), static_cast<unsigned>(garbage.size()));
  EXPECT_EQ(CPaintManagerUI::GetResourceZipHandle(), from_memory);
  EXPECT_TRUE(HoldsTheSmallEntry());

  // A name replaces the buffer's package.
  CPaintManagerUI::SetResourceZip(file);
  EXPECT_EQ(CPaintManagerUI::GetResourceZip(), file);
  EXPECT_TRUE(HoldsTheSmallEntry());
}

}  // namespace
}  // namespace UiLib
