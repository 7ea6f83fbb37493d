// The log files a PavokeUpdate run leaves in the data folder's "log\", read back for tests.
#pragma once

#include <string>
#include <vector>

#include "ime/base/product_paths.h"
#include "platform/win32.h"
#include "testing/decoded_log.h"

namespace pavoke::app_testing {

// The folder, with its closing backslash; empty when the data folder is unknown.
inline std::u16string ProgramLogFolder() {
  const std::u16string data = pavoke::ime::GetDataDirectory().ToStdWString();
  return data.empty() ? data : data + u"log\\";
}

inline std::vector<std::u16string> ProgramLogFiles() {
  std::vector<std::u16string> files;
  const std::u16string folder = ProgramLogFolder();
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

inline void DeleteProgramLogs() {
  for (const std::u16string& old : ProgramLogFiles()) DeleteFileW(old.c_str());
}

// Shared for reading: the program may still be writing.
inline std::string ReadWinFile(const std::u16string& path) {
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

// Every line of every log file, decoded; the decoder's faults are appended to `errors`.
inline std::vector<pavoke::testing::LogLine> ProgramLogLines(std::vector<std::string>* errors) {
  std::vector<pavoke::testing::LogLine> lines;
  for (const std::u16string& file : ProgramLogFiles()) {
    std::vector<pavoke::testing::LogLine> more =
        pavoke::testing::DecodeLogBytes(ReadWinFile(file), errors);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return lines;
}

}  // namespace pavoke::app_testing
