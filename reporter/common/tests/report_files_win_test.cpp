/*
 * Checks the code that works with real files: the report folder, event counts, report names, text
 * files, zip entries and the program's own folders. The fixture collects log lines and supplies a
 * temporary folder, though some tests use the real report folder. The tick count, the time stamp
 * flag, the kept paths and internal mode outlive a test, so order matters: the zip limit must be
 * tested before internal mode lifts it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reporter/common/report_files_win.h"  // after gtest: the Windows headers define StrDup

#include <string>
#include <vector>

#include "reporter/common/registry_values_win.h"
#include "platform/utf.h"
#include "reporter/common/report_log.h"
#include "reporter/common/report_paths.h"
#include "testing/test_support.h"

namespace pavoke::reporter {
namespace {

using ::testing::ElementsAre;

const WCHAR* W(const std::u16string& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }

class ReportFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetReportLogSink([this](const std::u16string& line) { log_.push_back(line); });
  }
  // The sink holds a pointer to this fixture, so it must be cleared before the fixture goes, or a
  // later log line would be pushed into a destroyed vector.
  void TearDown() override { SetReportLogSink(nullptr); }

  // Lines in the order logged. ElementsAre on it also proves that nothing else was logged up to
  // that point.
  std::vector<std::u16string> log_;
  testing::TempDir dir_;
};

TEST_F(ReportFilesTest, TheReportFolderIsCreatedWhenMissing) {
  const std::u16string folder = GetReportFolder();
  ASSERT_TRUE(folder.ends_with(u"\\Veltrix\\"));
  // RemoveDirectoryW takes only an empty folder, so the ini file goes first; the folder's last '\'
  // is cut off for the call.
  DeleteFileW(W(folder + u"BREvent.ini"));
  RemoveDirectoryW(W(folder.substr(0, folder.size() - 1)));
  EXPECT_EQ(GetReportFolder(), folder);
  const DWORD attributes = GetFileAttributesW(W(folder));
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(ReportFilesTest, EventCountsStartAtOneInANewFile) {
  const std::u16string ini = GetReportFolder() + u"BREvent.ini";
  // The count must start from no file for the first add to give 1. The reads use 0 as the default,
  // so a missing entry can't pass for a count.
  DeleteFileW(W(ini));
  ASSERT_TRUE(AddEventLog(u"PavokeTool", u"CrashCount"));
  EXPECT_EQ(GetPrivateProfileIntW(W(std::u16string(u"PavokeTool")),
                                  W(std::u16string(u"CrashCount")), 0, W(ini)),
            1u);
  ASSERT_TRUE(AddEventLog(u"PavokeTool", u"CrashCount"));
  EXPECT_EQ(GetPrivateProfileIntW(W(std::u16string(u"PavokeTool")),
                                  W(std::u16string(u"CrashCount")), 0, W(ini)),
            2u);
  EXPECT_THAT(log_, ElementsAre(u"PavokeTool:CrashCount=1", u"PavokeTool:CrashCount=2"));
  EXPECT_FALSE(AddEventLog(nullptr, u"CrashCount"));
  EXPECT_FALSE(AddEventLog(u"PavokeTool", nullptr));
}

TEST_F(ReportFilesTest, FileNamesCarryTheTickCountUnlessTheBlockSaysNo) {
  const std::u16string folder = GetReportFolder();
  const char16_t* program = u"C:\\Program Files\\Pavoke\\PavokeUpdate.exe";
  // The tick appears in names as lowercase hex without padding: 0x1A2B3C4 becomes "1a2b3c4".
  SetReportTickCount(0x1A2B3C4);
  SetNoTimeStampFlag(true);
  EXPECT_EQ(BuildReportFileName(program, u".txt"), folder + u"PavokeUpdate.txt");
  SetNoTimeStampFlag(false);
  EXPECT_EQ(BuildReportFileName(program, u".txt"), folder + u"PavokeUpdate1a2b3c4.txt");
  EXPECT_EQ(BuildReportFileName(nullptr, u".txt"), u"");

  // The kept paths: built once, whatever later calls name.
  EXPECT_EQ(GetDumpFilePath(program, 2407), folder + u"PavokeUpdate1a2b3c4FullDump.dmp");
  EXPECT_EQ(GetDumpFilePath(program, 2400), folder + u"PavokeUpdate1a2b3c4MidDump.dmp");
  EXPECT_EQ(GetDumpFilePath(program, 32), folder + u"PavokeUpdate1a2b3c4.dmp");
  EXPECT_EQ(GetDumpFilePath(program, 1), u"");
  EXPECT_EQ(GetTxtReportPath(program), folder + u"PavokeUpdate1a2b3c4.txt");
  EXPECT_EQ(GetMd5FilePath(program), folder + u"PavokeUpdate1a2b3c4FMD5.txt");
  // A newly built name would now be "other.txt"; the kept one still has the first program and its
  // tick.
  SetNoTimeStampFlag(true);
  EXPECT_EQ(GetTxtReportPath(u"C:\\other.exe"), folder + u"PavokeUpdate1a2b3c4.txt");
  EXPECT_EQ(GetDumpFilePath(u"C:\\other.exe", 2407), folder + u"PavokeUpdate1a2b3c4FullDump.dmp");
}

TEST_F(ReportFilesTest, OneReportsFilesShareOneStemWhateverTheTitle) {
  // Wine keeps names of up to 255 bytes of UTF-8: a title of three-byte characters fits beside
  // some suffixes and not beside others around 80 characters; a device title ("NUL ", "CONIN$")
  // names a device beside some extensions only.
  const std::u16string folder = pavoke::testing::WinPath(dir_.path()) + u"\\";
  std::vector<std::u16string> titles = {u"NUL ",   u"nul.", u"CONIN$", u"CONOUT$",
                                        u"con .x", u"AUX",  u"Lpt1 ",  u"PavokeUpdate"};
  // With the seven-digit tick, 78 characters and "FullDump.dmp" take 234 + 7 + 12 = 253 bytes and
  // fit, while 79 take 256 and don't. With ".txt", 81 still fit at 243 + 7 + 4 = 254. Between
  // those lengths a stem chosen for each suffix alone would differ from file to file.
  for (size_t n : {78, 79, 80, 81, 82, 83, 84, 117}) titles.push_back(std::u16string(n, u'测'));
  for (const std::u16string& title : titles) {
    for (const bool no_time_stamp : {true, false}) {
      const std::u16string program = u"C:\\app\\" + title + u".exe";
      std::vector<std::u16string> stems;
      for (const char16_t* suffix : kReportSuffixes) {
        const std::u16string path =
            ReportFileIn(folder, program.c_str(), 0x1A2B3C4, no_time_stamp, suffix);
        ASSERT_TRUE(path.ends_with(suffix));
        // What is left is folder and stem, tick included, which must be equal for every suffix so
        // that one report's files can be matched by name.
        stems.push_back(path.substr(0, path.size() - std::u16string_view(suffix).size()));
        // The name given is one the file system keeps as it is.
        const HANDLE file = CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // CREATE_NEW refuses a file that exists. Deleting on close therefore matters: titles that
        // end up with the same name can each create it afresh.
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << platform::Utf16ToUtf8(path);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
      }
      for (const std::u16string& stem : stems) {
        EXPECT_EQ(stem, stems[0]) << title.size() << " units, time stamp " << !no_time_stamp;
      }
    }
  }
}

TEST_F(ReportFilesTest, TextFilesAreUtf8WithAByteOrderMark) {
  const std::u16string path = dir_.win() + u"\\report.txt";
  // The old content is longer than the new, so a write that failed to truncate would leave 'z's at
  // the end.
  testing::WriteFile(dir_.path() / "report.txt", std::string(100, 'z'));
  ASSERT_TRUE(CreateTxtFile(path, u"\u65E5\u5FD7\r\nA"));
  EXPECT_EQ(testing::ReadFile(dir_.path() / "report.txt"),
            "\xEF\xBB\xBF\xE6\x97\xA5\xE5\xBF\x97\r\nA");
  // Empty text still gets the three bytes of the mark.
  ASSERT_TRUE(CreateTxtFile(path, u""));
  EXPECT_EQ(testing::ReadFile(dir_.path() / "report.txt"), "\xEF\xBB\xBF");

  EXPECT_FALSE(CreateTxtFile(u"", u"x"));
  const std::u16string missing = dir_.win() + u"\\no\\report.txt";
  EXPECT_FALSE(CreateTxtFile(missing, u"x"));
  // Successful writes log nothing. The 3 is Windows' "path not found", since the folder "no"
  // doesn't exist.
  EXPECT_THAT(log_, ElementsAre(u"CreateTxtFile failed (empty file path)",
                                u"Create txt file (" + missing + u") failed (3)"));
}

TEST_F(ReportFilesTest, ZipEntriesAreLimitedToFiveMebibytes) {
  // 5 * 1024 * 1024 = 5242880 bytes is the largest size accepted; one byte more is refused. This
  // holds only with internal mode off.
  testing::WriteFile(dir_.path() / "limit.bin", std::string(5242880, 'a'));
  testing::WriteFile(dir_.path() / "over.bin", std::string(5242881, 'b'));
  testing::WriteFile(dir_.path() / "empty.bin", "");
  ZipWriter zip;
  EXPECT_TRUE(AddFileToZip(zip, dir_.win() + u"\\limit.bin", "limit.bin"));
  EXPECT_EQ(zip.entry_count(), 1);
  EXPECT_FALSE(AddFileToZip(zip, dir_.win() + u"\\over.bin", "over.bin"));
  EXPECT_EQ(zip.entry_count(), 1);
  // True therefore doesn't prove that an entry was added; the count does.
  EXPECT_TRUE(AddFileToZip(zip, dir_.win() + u"\\empty.bin", "empty.bin"));  // read, not added
  EXPECT_EQ(zip.entry_count(), 1);
  EXPECT_FALSE(AddFileToZip(zip, dir_.win() + u"\\none.bin", "none.bin"));
  EXPECT_FALSE(AddFileToZip(zip, u"", "x"));
  // Five calls, three lines: the empty file and the empty path leave no trace in the log. The 2 is
  // Windows' "file not found".
  EXPECT_THAT(log_,
              ElementsAre(u"add zip success. [" + dir_.win() + u"\\limit.bin]",
                          u"add zip. file size over 5M, [" + dir_.win() + u"\\over.bin]",
                          u"add zip. open file fail err [2], [" + dir_.win() + u"\\none.bin]"));
  EXPECT_EQ(GetFileSizeByName(dir_.win() + u"\\over.bin"), 5242881u);
  // A size of 0 can also mean that the file is missing.
  EXPECT_EQ(GetFileSizeByName(dir_.win() + u"\\none.bin"), 0u);
}

TEST_F(ReportFilesTest, InternalModeLiftsTheZipLimit) {
  const std::u16string app = u"PavokeRegTest.InternalZip";
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W(GetBugReportRegKey(app.c_str())), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  RegSetValueExW(h, W(std::u16string(u"bUseInterMod")), 0, REG_DWORD,
                 reinterpret_cast<const BYTE*>(&one), 4);
  RegCloseKey(h);
  // The mode is read from the registry only by this call and then kept in the process, so the key
  // can be deleted right after it.
  ReadUseInterMod(app.c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, W(GetBugReportRegKey(app.c_str())));
  ASSERT_EQ(IsInterMode(), 1u);

  testing::WriteFile(dir_.path() / "over.bin", std::string(5242881, 'b'));
  ZipWriter zip;
  EXPECT_TRUE(AddFileToZip(zip, dir_.win() + u"\\over.bin", "over.bin"));
  EXPECT_EQ(zip.entry_count(), 1);
}

TEST_F(ReportFilesTest, ProgramFoldersComeFromTheReportersOwnPath) {
  const std::u16string program = GetProgramFolder();
  // The test program has to be built into a folder named "common"; the cut of seven units below
  // relies on it.
  ASSERT_TRUE(program.ends_with(u"\\common\\"));
  std::u16string base;
  ASSERT_TRUE(GetReportBaseDir(base));
  EXPECT_EQ(base + u"\\", program);  // not named Bin: the folder itself, without the '\'
  EXPECT_EQ(GetReportModuleHandle(), GetModuleHandleW(nullptr));

  // No updater beside the test program nor above it: both tries are logged.
  const std::u16string parent = program.substr(0, program.size() - 7);
  // The parent's path is returned even though no file is there, so a result doesn't mean the
  // updater exists.
  EXPECT_EQ(FindUpdaterPath(), parent + u"vxupd.exe");
  EXPECT_THAT(log_, ElementsAre(u"vxupd [" + program + u"vxupd.exe] not exist so uplevel dir",
                                u"vxupd [" + parent + u"vxupd.exe]",
                                u"vxupd [" + parent + u"vxupd.exe] not exist error"));
}

}  // namespace
}  // namespace pavoke::reporter
