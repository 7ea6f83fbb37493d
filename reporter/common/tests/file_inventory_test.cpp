/*
 * Checks the MD5 inventory of the install folders against a real folder tree, with FixtureSystem
 * standing in for the registry, the clock and the log. SetUp builds the tree and the folder list,
 * each test runs LogFilesMd5ToFile, and the bytes of the output file are compared with a text put
 * together by Listing and Header. The stop flag lives outside the fixture, so it is cleared both
 * before and after each test.
 */
#include "reporter/common/file_inventory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/time.h>

#include <filesystem>

#include "platform/utf.h"
#include "reporter/common/tests/inventory_fixture.h"
#include "testing/test_support.h"

namespace pavoke::reporter {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Matches the modification time 1700000000 that Put gives the files, read as UTC.
constexpr const char* kStamp = "[2023-11-14 22-13-20] ";
constexpr const char* kMd5Abc = "[900150983CD24FB0D6963F7D28E17F72] ";
constexpr const char* kMd5Empty = "[D41D8CD98F00B204E9800998ECF8427E] ";
constexpr const char* kMd5Hi = "[49F68A5C8493EC2C0BF489821C21FC3B] ";

class InventoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag is shared by the whole process; a value left at 1 would end the next walk early.
    SetInventoryStop(0);
    root_ = dir_.path() / "root";
    Put("a.txt", "abc");
    // Has no line in Listing: a name starting with "~" is expected to be left out.
    Put("~lock.txt", "x");
    Put("cache.txt", "hi");  // a file is never excluded, whatever its name
    Put("Cache/x.bin", "x");
    Put("sub/b.bin", "");
    // Written in another case than the excluded name "cache", so the match must ignore case, and
    // it must work below the top folder too.
    Put("sub/CACHE/y.bin", "y");
    Put("sub/deep/c.txt", "abc");
    // The two trailing backslashes must be gone from the printed header. The drive root and the
    // missing folder must add nothing to the listing and must not fail the run.
    system_.folders = {Win(root_) + u"\\\\", u"C:\\", Win(dir_.path() / "missing")};
    system_.excluded = {u"cache"};
  }
  void TearDown() override { SetInventoryStop(0); }

  void Put(const std::string& name, const std::string& bytes) {
    const auto path = root_ / name;
    std::filesystem::create_directories(path.parent_path());
    testing::WriteFile(path, bytes);
    // Set after the file is written, because writing would move the modification time again and
    // the stamp would no longer be constant.
    const timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
    ::utimes(path.c_str(), times);
  }
  static std::u16string Win(const std::filesystem::path& p) {
    return platform::Utf8ToUtf16(p.string());
  }
  std::string Header(const std::string& folder) const {
    return "\r\n" + root_.string() + folder + "\r\n\r\n";
  }
  // The four file lines are fixed; the argument only sets the number in the footer. Files of a
  // folder come before its subfolders, each folder with its own header.
  std::string Listing(int lines) const {
    return Header("") + kStamp + kMd5Abc + "[3]\ta.txt\r\n" + kStamp + kMd5Hi +
           "[2]\tcache.txt\r\n" + Header("\\sub") + kStamp + kMd5Empty + "[0]\tb.bin\r\n" +
           Header("\\sub\\deep") + kStamp + kMd5Abc + "[3]\tc.txt\r\n" +
           "----------------------------------------\r\nTotal Files: " + std::to_string(lines);
  }

  testing::TempDir dir_;
  std::filesystem::path root_;
  FixtureSystem system_;
};

TEST_F(InventoryTest, ListsFilesBeforeSubfoldersAndLeavesOutExcludedFolders) {
  const auto out = dir_.path() / "FMD5.txt";
  ASSERT_TRUE(LogFilesMd5ToFile(Win(out), u"PavokeTool", system_));
  EXPECT_EQ(testing::ReadFile(out), "\xEF\xBB\xBF" + Listing(4));
  ASSERT_FALSE(system_.log.empty());
  EXPECT_EQ(system_.log[0], u"开始创建MD5文件, file=" + Win(out) + u", app=PavokeTool");
}

TEST_F(InventoryTest, ASecondRunAppendsWithoutASecondByteOrderMark) {
  const auto out = dir_.path() / "FMD5.txt";
  ASSERT_TRUE(LogFilesMd5ToFile(Win(out), u"PavokeTool", system_));
  ASSERT_TRUE(LogFilesMd5ToFile(Win(out), u"PavokeTool", system_));
  // The count starts again with each run, so the second footer also says 4, not 8.
  EXPECT_EQ(testing::ReadFile(out), "\xEF\xBB\xBF" + Listing(4) + Listing(4));
}

TEST_F(InventoryTest, TheStopFlagEndsTheWalkButTheFooterIsStillWritten) {
  // The second Md5Text call raises the flag while cache.txt is being hashed. That file still gets
  // its line, "sub" is not entered, and the run counts as a success.
  system_.stop_after = 2;
  const auto out = dir_.path() / "FMD5.txt";
  ASSERT_TRUE(LogFilesMd5ToFile(Win(out), u"PavokeTool", system_));
  EXPECT_EQ(testing::ReadFile(out), "\xEF\xBB\xBF" + Header("") + kStamp + kMd5Abc +
                                        "[3]\ta.txt\r\n" + kStamp + kMd5Hi + "[2]\tcache.txt\r\n" +
                                        "----------------------------------------\r\n"
                                        "Total Files: 2");
}

TEST_F(InventoryTest, FoldersOffTheLocalDrivesAreLoggedAndNeverTouched) {
  // The inventory starts before the release: a share, a pipe or a device from the registry
  // would have it reach out while the program waits.
  const std::vector<std::u16string> remote = {u"\\\\host\\share\\app",
                                              u"\\\\.\\pipe\\inventory",
                                              u"\\\\?\\UNC\\host\\share",
                                              u"\\\\?\\C:\\app",
                                              u"\\??\\C:\\app",
                                              u"app\\relative",
                                              u"C:app\\x"};
  system_.folders = remote;
  // The local folder comes last, which shows that the refused ones do not end the run.
  system_.folders.push_back(Win(root_));
  const auto out = dir_.path() / "FMD5.txt";
  ASSERT_TRUE(LogFilesMd5ToFile(Win(out), u"PavokeTool", system_));
  EXPECT_EQ(testing::ReadFile(out), "\xEF\xBB\xBF" + Listing(4));
  for (const std::u16string& folder : remote) {
    EXPECT_THAT(system_.log,
                Contains(u"install folder off the local drives, not listed: " + folder));
    // FolderExists and List note a folder before they access the disk, so even a mere existence
    // query would show up here.
    EXPECT_THAT(system_.touched, Not(Contains(folder)));
  }
}

TEST_F(InventoryTest, NoRegisteredFolderOrNoOutputFailsTheRun) {
  const auto out = dir_.path() / "FMD5.txt";
  system_.registered = false;
  EXPECT_FALSE(LogFilesMd5ToFile(Win(out), u"PavokeTool", system_));
  system_.registered = true;
  system_.folders.clear();
  EXPECT_FALSE(LogFilesMd5ToFile(Win(out), u"PavokeTool", system_));
  // Both failures must come before the output is opened, since opening for append would have
  // created the file.
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(system_.log.back(), u"LogFilesMd5ToFile failed, MD5=PavokeTool");

  system_.folders = {Win(root_)};
  // The parent folder does not exist, so the open itself fails although the install folder is
  // valid.
  const auto unwritable = dir_.path() / "no-such-folder" / "FMD5.txt";
  EXPECT_FALSE(LogFilesMd5ToFile(Win(unwritable), u"PavokeTool", system_));
  EXPECT_EQ(system_.log.back(), u"open file (" + Win(unwritable) + u") failed");
}

}  // namespace
}  // namespace pavoke::reporter
