// The logger's switches on the reporter's command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pavoke::reporter {

inline constexpr int kDefaultLogLevel = 2;
inline constexpr uint32_t kDefaultLogQueueLimit = 1000;

struct LoggerOptions {
  int level = kDefaultLogLevel;  // a record is written when its level is not above this
  uint32_t queue_limit = kDefaultLogQueueLimit;
  bool buffered = true;
};

// The command line split into words at blanks and tabs outside double quotes (the quotes
// stay in the words).
std::vector<std::u16string> SplitLoggerWords(std::u16string_view command_line);

// Reads "/<digit>", "/loglevel:<n>" and "/logbuf:<n>" from every word after the first; other
// words are left alone.
LoggerOptions ParseLoggerOptions(std::u16string_view command_line);

// The log file's name for an executable: its file name without folder and without its last
// extension, plus ".tlg"; "log.tlg" when nothing is left.
std::u16string TlgFileName(std::u16string_view executable_path);

}  // namespace pavoke::reporter
