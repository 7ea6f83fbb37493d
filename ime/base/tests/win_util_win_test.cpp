/*
 * Exercises the path, process and shell helpers of WinUtil and the read-only file mapping of Mmap
 * against the running system. Files are made in a temporary folder for each test, and the process
 * tests use this test program itself as the subject. The shell test starts a real child process
 * and must wait for it before reading the child's output. Failing calls are checked for what they
 * leave in the output argument or write to the log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "ime/base/mmap.h"
#include "ime/base/system_util.h"
#include "ime/base/tests/log_capture.h"
#include "ime/base/util.h"
#include "ime/base/win_util.h"
#include "testing/test_support.h"
// clang-format off
#include "platform/scoped_handle.h"
#include "platform/win32.h"
// clang-format on

namespace sorq {
namespace {

// Gives narrow text for failure messages and for Mmap::Open, which takes its path as UTF-8.
std::string Utf8(const std::u16string& wide) {
  std::string out;
  Util::WideToUtf8(wide.c_str(), &out);
  return out;
}

TEST(WinUtilWin, FinalNtPathOfFilesAndFolders) {
  pavoke::testing::TempDir dir;
  pavoke::testing::WriteFile(dir.path() / "f.exe", "x");
  std::u16string file_path, folder_path;
  ASSERT_TRUE(WinUtil::GetFinalNtPath(dir.win() + u"\\f.exe", &file_path));
  ASSERT_TRUE(WinUtil::GetFinalNtPath(dir.win(), &folder_path));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(file_path.rfind(u"\\Device\\", 0), 0u) << Utf8(file_path);
  EXPECT_EQ(file_path, folder_path + u"\\f.exe");

  // The old content shows that a failed call empties the output and does not just leave it.
  std::u16string missing = u"stale";
  EXPECT_FALSE(WinUtil::GetFinalNtPath(dir.win() + u"\\missing", &missing));
  EXPECT_EQ(missing, u"");
  EXPECT_FALSE(WinUtil::GetFinalNtPath(dir.win(), nullptr));
}

TEST(WinUtilWin, OwnImagePath) {
  std::u16string image;
  ASSERT_TRUE(WinUtil::GetProcessImagePath(GetCurrentProcessId(), &image));
  EXPECT_EQ(image.rfind(u"\\Device\\", 0), 0u) << Utf8(image);
  EXPECT_FALSE(WinUtil::GetProcessImagePath(GetCurrentProcessId(), nullptr));
  // No such process.
  EXPECT_FALSE(WinUtil::GetProcessImagePath(0xFFFFFFF0u, &image));
  // The first call had filled `image`, so the failed lookup must have cleared it.
  EXPECT_EQ(image, u"");
}

TEST(WinUtilWin, NotAService) {
  // Starts as true, so the false expected below has to come from the call.
  bool is_service = true;
  ASSERT_TRUE(WinUtil::IsServiceProcess(&is_service));
  DWORD session = 0;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
  // Windows runs services in session 0; the expectation below holds only when this program runs in
  // another session.
  EXPECT_NE(session, 0u);
  EXPECT_FALSE(is_service);
  EXPECT_FALSE(WinUtil::IsServiceProcess(nullptr));
}

// The processes this process started that still run.
std::vector<DWORD> Children() {
  std::vector<DWORD> ids;
  pavoke::platform::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure size is set first.
  entry.dwSize = sizeof(entry);
  // Without a valid snapshot the loop is skipped and the list stays empty.
  for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID == GetCurrentProcessId()) ids.push_back(entry.th32ProcessID);
  }
  return ids;
}

TEST(WinUtilWin, ShellOpenInSystemFolder) {
  pavoke::testing::TempDir dir;
  // Without arguments `cd` prints the current folder. The quotes keep a temporary path with spaces
  // in one piece.
  const std::u16string parameters = u"/c cd > \"" + dir.win() + u"\\cwd.txt\"";
  ASSERT_TRUE(WinUtil::ShellOpenInSystemFolder(u"open", u"cmd.exe", parameters.c_str()));
  // The started program holds this process's standard handles, which are CTest's output pipes:
  // CTest waits for them to close, so the case waits for the program before it ends.
  for (DWORD id : Children()) {
    // SYNCHRONIZE is the right needed for waiting. A child that has already ended may not open,
    // and then there is nothing to wait for.
    pavoke::platform::ScopedHandle child(OpenProcess(SYNCHRONIZE, FALSE, id));
    if (child) {
      // A signalled process handle means the child has exited, so its output file is complete when
      // it is read below.
      EXPECT_EQ(WaitForSingleObject(child.get(), 30000), WAIT_OBJECT_0) << id;
    }
  }
  // cmd.exe wrote the folder it ran in.
  std::string cwd = pavoke::testing::ReadFile(dir.path() / "cwd.txt");
  // `cd` ends its output with a line break, which is not part of the folder name.
  while (!cwd.empty() && (cwd.back() == '\n' || cwd.back() == '\r' || cwd.back() == ' '))
    cwd.pop_back();
  // Compared without regard to case, since Windows may spell the same folder differently.
  EXPECT_EQ(lstrcmpiW(Util::Utf8ToWide(cwd).c_str(), SystemUtil::GetSystemDir()), 0) << cwd;
}

TEST(Mmap, MapsWholeFileReadOnly) {
  pavoke::testing::TempDir dir;
  // The explicit length keeps the NUL and what follows; built from the literal alone, the string
  // would end at "abc".
  pavoke::testing::WriteFile(dir.path() / "data", std::string("abc\0def", 7));
  const std::string path = Utf8(dir.win() + u"\\data");
  Mmap map;
  ASSERT_TRUE(map.Open(path.c_str()));
  ASSERT_EQ(map.size(), 7u);
  EXPECT_EQ(std::string(map.data(), map.size()), std::string("abc\0def", 7));
  // Opening again replaces the mapping.
  pavoke::testing::WriteFile(dir.path() / "other", "zz");
  // No Close comes between the two calls: Open itself has to release the first mapping.
  ASSERT_TRUE(map.Open(Utf8(dir.win() + u"\\other").c_str()));
  EXPECT_EQ(std::string(map.data(), map.size()), "zz");
  map.Close();
  EXPECT_EQ(map.data(), nullptr);
  EXPECT_EQ(map.size(), 0u);
}

// Each failure stops at a different step: an empty file opens but cannot be mapped, a missing file
// does not open, and an empty path is refused without a log line.
TEST(Mmap, FailuresAndTheirLines) {
  pavoke::testing::TempDir dir;
  pavoke::testing::WriteFile(dir.path() / "empty", "");
  testing::LogCapture log;
  Mmap map;
  const std::string empty = Utf8(dir.win() + u"\\empty");
  EXPECT_FALSE(map.Open(empty.c_str()));
  EXPECT_TRUE(log.Has("LOG(ERROR) CreateFileMapping() failed: " + empty)) << log.All();
  const std::string missing = Utf8(dir.win() + u"\\missing");
  EXPECT_FALSE(map.Open(missing.c_str()));
  EXPECT_TRUE(log.Has("LOG(ERROR) CreateFile() failed: " + missing)) << log.All();
  // Taken after both logged failures, so an unchanged count proves the next call is silent.
  const int lines = log.Count("LOG(");
  EXPECT_FALSE(map.Open(""));
  EXPECT_EQ(log.Count("LOG("), lines);
  EXPECT_EQ(map.data(), nullptr);
}

TEST(Mmap, SizeOfFourGibibytesAndMoreKeepsTheLowPart) {
  pavoke::testing::TempDir dir;
  const auto file = dir.path() / "big";
  { std::ofstream(file) << "head"; }
  // Sparse: no disk space is used.
  std::filesystem::resize_file(file, (uint64_t{1} << 32) + 16);
  Mmap map;
  ASSERT_TRUE(map.Open(Utf8(dir.win() + u"\\big").c_str()));
  // The size is 2^32 + 16; its low 32 bits are 16.
  EXPECT_EQ(map.size(), 16u);
  EXPECT_EQ(std::string(map.data(), 4), "head");
}

}  // namespace
}  // namespace sorq
