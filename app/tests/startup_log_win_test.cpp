// PavokeUpdate run once under Wine leaves a log file in the data folder's "log\" that decodes
// to its start line between the appender's open and close lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/base/product_paths.h"
#include "platform/win32.h"
#include "testing/decoded_log.h"
#include "testing/process_win.h"
#include "testing/test_support.h"

namespace {

using pavoke::testing::LogLine;

std::vector<std::u16string> LogFiles(const std::u16string& folder) {
  std::vector<std::u16string> files;
  WIN32_FIND_DATAW found;
  const std::u16string pattern = folder + u"QV_PAVOKE*.qlog";
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    files.push_back(folder + reinterpret_cast<const char16_t*>(found.cFileName));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return files;
}

std::string ReadWinFile(const std::u16string& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

TEST(PavokeUpdateLog, OneRunLeavesADecodableLogWithItsStartLine) {
  const std::u16string folder = pavoke::ime::GetDataDirectory().ToStdWString() + u"log\\";
  ASSERT_GT(folder.size(), 4u);
  for (const std::u16string& old : LogFiles(folder)) {
    DeleteFileW(old.c_str());
  }

  pavoke::testing::StartedProcess program;
  ASSERT_TRUE(pavoke::testing::StartProgram(
      pavoke::testing::WinPath(pavoke::testing::InstallBin() / "PavokeUpdate.exe"), &program));
  ASSERT_NE(pavoke::testing::WaitForProcessWindow(program.pid, u"PavokeEventDispatchWnd", 20000),
            nullptr);
  ASSERT_TRUE(PostThreadMessageW(program.tid, WM_QUIT, 0, 0));
  ASSERT_EQ(WaitForSingleObject(program.process, 20000), WAIT_OBJECT_0);

  const std::vector<std::u16string> files = LogFiles(folder);
  ASSERT_FALSE(files.empty());
  std::vector<std::string> errors;
  std::vector<LogLine> lines;
  for (const std::u16string& file : files) {
    std::vector<LogLine> more = pavoke::testing::DecodeLogBytes(ReadWinFile(file), &errors);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  EXPECT_TRUE(errors.empty()) << errors.front();

  int open_at = -1, start_at = -1, close_at = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const LogLine& l = lines[i];
    if (open_at < 0 && l.body.rfind("^^^^^^^^^^", 0) == 0) open_at = i;
    if (l.body.rfind("$$$$$$$$$$", 0) == 0) close_at = i;
    if (start_at < 0 && l.tag == "QV_PAVOKEPavokeUpdate" && l.function == "wWinMain" &&
        l.body == "start") {
      EXPECT_EQ(l.level, 'I');
      start_at = i;
    }
  }
  EXPECT_GE(open_at, 0) << "the appender's open line";
  EXPECT_GT(start_at, open_at);
  EXPECT_GT(close_at, start_at) << "the appender's close line";
}

}  // namespace
