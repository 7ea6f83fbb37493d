// Test helper: opens the logger in asynchronous mode in the folder given as its argument,
// logs numbered lines and then ends itself at once, without closing or flushing the logger.
#include <string>

#include "log/qlog.h"
#include "platform/win32.h"

namespace {

// True once a log file in `folder` has bytes: the writer took the notes it had and wrote
// them out (the appender opens its file only to write). Waits at most 20 s.
bool WrittenOut(const char16_t* folder) {
  const std::u16string pattern = std::u16string(folder) + u"\\*.qlog";
  for (int round = 0; round < 2000; ++round) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      bool written = false;
      do {
        written = written || found.nFileSizeLow != 0 || found.nFileSizeHigh != 0;
      } while (FindNextFileW(find, &found));
      FindClose(find);
      if (written) return true;
    }
    Sleep(10);
  }
  return false;
}

}  // namespace

extern "C" int wmain(int argc, char16_t** argv) {
  if (argc < 2) return 2;
  std::string folder;
  for (const char16_t* p = argv[1]; *p != 0; ++p) folder += static_cast<char>(*p);
  kesk::qlog::LogConfig config;
  config.logdir = folder;
  config.nameprefix = "QV_PAVOKE";
  config.pubkey =
      argc > 2 ? std::string(argv[2], argv[2] + std::char_traits<char16_t>::length(argv[2])) : "";
  kesk::qlog::qlog_open(config);
  kesk::qlog::logger_set_level(kesk::qlog::Info);
  // Let the writer take the open notes first, so that its pass cannot fall among the lines
  // below and leave nothing to salvage on a loaded machine.
  kesk::qlog::qlog_flush();
  if (!WrittenOut(argv[1])) return 3;
  for (int i = 0; i < 20; ++i) {
    kesk::qlog::LogEntryInfo info{};
    info.level = kesk::qlog::Info;
    info.tag = "QV_PAVOKE_Child";
    info.pid = info.tid = info.maintid = -1;
    kesk::qlog::log_gettimeofday(&info.timeval, nullptr);
    const std::string text = "child line " + std::to_string(i);
    kesk::qlog::logger_write(&info, text.c_str());
  }
  TerminateProcess(GetCurrentProcess(), 77);
  return 0;
}
