#include "reporter/common/report_paths.h"

#include <gtest/gtest.h>

namespace pavoke::reporter {
namespace {

TEST(ReportPaths, FileTitleDropsFolderAndExtension) {
  struct Case {
    const char16_t* path;
    const char16_t* title;
  } cases[] = {
      {u"C:\\Program Files\\Pavoke\\PavokeUpdate.exe", u"PavokeUpdate"},
      {u"tool.v2.exe", u"tool.v2"},
      {u"C:\\dir.d\\noext", u"noext"},
      {u"C:\\dir\\", u""},
  };
  for (const Case& c : cases) {
    std::u16string title = u"old";
    EXPECT_TRUE(GetFileTitleText(title, c.path));
    EXPECT_EQ(title, c.title);
  }
  std::u16string title;
  EXPECT_FALSE(GetFileTitleText(title, u""));
}

TEST(ReportPaths, ReportFileNamesCarryTheTickUnlessTheFlagSaysNo) {
  const char16_t* program = u"C:\\Pavoke\\PavokeUpdate.exe";
  EXPECT_EQ(ReportFileNameIn(u"R\\", program, 0x1A2B3C4, false, u"FullDump.dmp"),
            u"R\\PavokeUpdate1a2b3c4FullDump.dmp");
  EXPECT_EQ(ReportFileNameIn(u"R\\", program, 0, false, u".txt"), u"R\\PavokeUpdate0.txt");
  EXPECT_EQ(ReportFileNameIn(u"R\\", program, 0x1A2B3C4, true, u".txt"), u"R\\PavokeUpdate.txt");
  EXPECT_EQ(ReportFileNameIn(u"R\\", nullptr, 1, false, u".txt"), u"");
}

TEST(ReportPaths, BaseDirIsTheParentOfAFolderNamedBin) {
  struct Case {
    const char16_t* exe;
    bool ok;
    const char16_t* folder;
  } cases[] = {
      {u"C:\\Pavoke\\Bin\\crashdesk_64.exe", true, u"C:\\Pavoke\\"},
      {u"C:\\Pavoke\\bIN\\crashdesk_64.exe", true, u"C:\\Pavoke\\"},
      {u"C:\\Pavoke\\crashdesk_64.exe", true, u"C:\\Pavoke"},
      {u"C:\\Pavoke\\Binary\\crashdesk_64.exe", true, u"C:\\Pavoke\\Binary"},
      {u"C:\\crashdesk_64.exe", false, u""},
      {u"crashdesk_64.exe", false, u""},
  };
  for (const Case& c : cases) {
    std::u16string folder;
    EXPECT_EQ(ReportBaseDirOf(c.exe, folder), c.ok);
    EXPECT_EQ(folder, c.folder);
  }
  EXPECT_EQ(FolderWithSlashOf(u"C:\\a\\b.exe"), u"C:\\a\\");
  EXPECT_EQ(FolderWithSlashOf(u"b.exe"), u"");
}

}  // namespace
}  // namespace pavoke::reporter
