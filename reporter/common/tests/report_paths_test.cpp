/*
 * Checks how report paths are worked out as text, on made-up folders and programs. A program's
 * path gives a title; the title is cleaned, cut to length and joined with folder, tick and suffix;
 * the result must then pass the test for a direct child of the folder. The last test covers
 * finding the installation's base folder from the path of the executable.
 */
#include "reporter/common/report_paths.h"

#include <gtest/gtest.h>

namespace pavoke::reporter {
namespace {

// Both '\' and '/' end a folder, and only the last extension goes. A path that ends in a separator
// succeeds with an empty title; only the empty path fails.
TEST(ReportPaths, FileTitleDropsFolderAndExtension) {
  struct Case {
    const char16_t* path;
    const char16_t* title;
  } cases[] = {
      {u"C:\\Program Files\\Pavoke\\PavokeUpdate.exe", u"PavokeUpdate"},
      {u"tool.v2.exe", u"tool.v2"},
      {u"C:\\dir.d\\noext", u"noext"},
      {u"C:\\dir\\", u""},
      {u"C:\\dir\\x/../../Victim/victim.exe", u"victim"},
  };
  for (const Case& c : cases) {
    // Starting from "old" shows that an empty title really overwrites the output.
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
  // A tick of zero is still written, as "0".
  EXPECT_EQ(ReportFileNameIn(u"R\\", program, 0, false, u".txt"), u"R\\PavokeUpdate0.txt");
  EXPECT_EQ(ReportFileNameIn(u"R\\", program, 0x1A2B3C4, true, u".txt"), u"R\\PavokeUpdate.txt");
  EXPECT_EQ(ReportFileNameIn(u"R\\", nullptr, 1, false, u".txt"), u"");
}

// Characters that a file name can't hold, and the dots of "..", become '_' one for one. A title
// that is empty or a device name falls back to "CrashReport", but with a time stamp "con" turns
// into "con1f", which is no device, and is kept.
TEST(ReportPaths, ReportFileNamesStayOneNameInTheFolder) {
  struct Case {
    const char16_t* program;
    bool no_time_stamp;
    const char16_t* name;
  } cases[] = {
      {u"C:\\x/../../../Victim/victim.exe", true, u"R\\victim.txt"},
      {u"C:\\a\\..", true, u"R\\CrashReport.txt"},
      {u"C:\\a\\...exe", true, u"R\\__.txt"},
      {u"C:\\a\\b..c.exe", true, u"R\\b__c.txt"},
      {u"C:\\a\\x:y*?\"<>|\x01.exe", true, u"R\\x_y_______.txt"},
      {u"C:\\a\\", true, u"R\\CrashReport.txt"},
      {u"C:", true, u"R\\C_.txt"},
      {u"C:\\a\\con.exe", true, u"R\\CrashReport.txt"},
      {u"C:\\a\\LPT1.exe", true, u"R\\CrashReport.txt"},
      {u"C:\\a\\con.exe", false, u"R\\con1f.txt"},
      {u"C:\\a\\console.exe", true, u"R\\console.txt"},
  };
  for (const Case& c : cases) {
    const std::u16string path = ReportFileNameIn(u"R\\", c.program, 0x1F, c.no_time_stamp, u".txt");
    EXPECT_EQ(path, c.name);
    // Whatever the program's path holds, the name must not lead out of the folder.
    EXPECT_TRUE(IsFileInFolder(u"R\\", path));
  }
}

// Room is kept for the longest tick (8) and suffix (12) whatever the actual ones are: 255 - 20 =
// 235 units of stem, even with ".txt". This keeps the stem equal across one report's files.
TEST(ReportPaths, LongTitlesAreCutToFitTheComponentAndThePath) {
  // Folder, stem, the longest tick and "FullDump.dmp" within 255 units per name and 259 in all.
  const std::u16string short_folder = u"R\\";
  const std::u16string long_folder = u"C:\\" + std::u16string(200, u'f') + u"\\";
  const struct {
    std::u16string folder;
    size_t title_units;
    size_t stem_units;  // of the name
  } cases[] = {
      {short_folder, 234, 234},
      {short_folder, 235, 235},
      {short_folder, 236, 235},
      {short_folder, 40000, 235},
      // 204 units of folder leave 259 - 204 - 20 = 35 units of stem.
      {long_folder, 34, 34},
      {long_folder, 35, 35},
      {long_folder, 36, 35},
      {long_folder, 40000, 35},
  };
  for (const auto& c : cases) {
    const std::u16string program = u"C:\\p\\" + std::u16string(c.title_units, u'n') + u".exe";
    for (const char16_t* suffix :
         {u".txt", u".dmp", u"MidDump.dmp", u"FullDump.dmp", u"FMD5.txt"}) {
      // 0xFFFFFFFF gives the widest tick, eight digits.
      const std::u16string path =
          ReportFileNameIn(c.folder, program.c_str(), 0xFFFFFFFF, false, suffix);
      EXPECT_EQ(path, c.folder + std::u16string(c.stem_units, u'n') + u"ffffffff" + suffix)
          << c.title_units;
      EXPECT_LE(path.size(), kPathUnits);
      EXPECT_LE(path.size() - c.folder.size(), kComponentUnits);
    }
  }
  // A surrogate pair is never split; a folder that leaves no room gets the fallback stem.
  const std::u16string pairs = u"C:\\p\\" + [] {
    std::u16string t;
    for (int i = 0; i < 200; ++i) t += u"\U0001F600";
    return t;
  }() + u".exe";
  // The limit of 235 would split the 118th pair, so 117 pairs, 234 units, remain; the 4 is ".txt".
  EXPECT_EQ(ReportFileNameIn(short_folder, pairs.c_str(), 1, true, u".txt").size(),
            short_folder.size() + 234 + 4);
  // The folder has 244 units, and 259 - 244 - 20 is below zero. The fallback name with ".txt" is
  // 15 units, which makes exactly 259.
  const std::u16string full_folder = u"C:\\" + std::u16string(240, u'f') + u"\\";
  EXPECT_EQ(ReportFileNameIn(full_folder, u"C:\\a.exe", 1, true, u".txt"),
            full_folder + u"CrashReport.txt");
}

// Letter case is ignored. The folder must be given with its last '\', or "C:\R" would also match
// "C:\Ra.txt"; an empty folder holds nothing.
TEST(ReportPaths, OnlyDirectChildrenAreInTheFolder) {
  EXPECT_TRUE(IsFileInFolder(u"C:\\R\\", u"c:\\r\\a.txt"));
  EXPECT_FALSE(IsFileInFolder(u"C:\\R\\", u"C:\\R\\"));
  EXPECT_FALSE(IsFileInFolder(u"C:\\R\\", u"C:\\R\\.."));
  EXPECT_FALSE(IsFileInFolder(u"C:\\R\\", u"C:\\R\\sub\\a.txt"));
  EXPECT_FALSE(IsFileInFolder(u"C:\\R\\", u"C:\\R\\sub/a.txt"));
  EXPECT_FALSE(IsFileInFolder(u"C:\\R\\", u"C:\\Rx\\a.txt"));
  EXPECT_FALSE(IsFileInFolder(u"C:\\R", u"C:\\Ra.txt"));
  EXPECT_FALSE(IsFileInFolder(u"", u"a.txt"));
}

// "Bin" must be the whole folder name, in any case. The result then ends in '\', but without "Bin"
// it doesn't, so callers that append a name must handle both. An executable directly in the
// drive's root has no base folder.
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
