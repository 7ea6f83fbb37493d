/*
 * Reads the logger's settings from the raw command line and derives the log file's name.
 * ParseLoggerOptions splits the line with SplitLoggerWords and lets LeadingNumber read the values;
 * a switch that appears twice takes its last value, and one that is absent keeps the default.
 */
#include "reporter/core/logger_options.h"

#include <cstdint>

namespace pavoke::reporter {
namespace {

// As _wtoi reads it: an optional sign, then digits up to the first other character; 0 for none.
int64_t LeadingNumber(std::u16string_view text) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = value * 10 + (text[at] - u'0');
    // Clamped at every digit, so the next multiplication cannot overflow however long the number
    // is.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return negative ? -value : value;
}

}  // namespace

std::vector<std::u16string> SplitLoggerWords(std::u16string_view line) {
  std::vector<std::u16string> words;
  std::u16string word;
  bool quoted = false;
  bool in_word = false;
  for (char16_t c : line) {
    if (!quoted && (c == u' ' || c == u'\t')) {
      // Only a started word is stored, so a run of blanks makes no empty words. A quote left open
      // takes the rest of the line into one word.
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    if (c == u'"') quoted = !quoted;
    word.push_back(c);
    in_word = true;
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

LoggerOptions ParseLoggerOptions(std::u16string_view command_line) {
  constexpr std::u16string_view kLevel = u"/loglevel:";
  constexpr std::u16string_view kBuffer = u"/logbuf:";
  LoggerOptions options;
  const std::vector<std::u16string> words = SplitLoggerWords(command_line);
  for (size_t i = 1; i < words.size(); ++i) {
    const std::u16string_view w = words[i];
    // Exactly one digit: "/3" sets level 3, "/12" is ignored.
    if (w.size() == 2 && w[0] == u'/' && w[1] >= u'0' && w[1] <= u'9') {
      options.level = w[1] - u'0';
    } else if (w.starts_with(kLevel)) {
      options.level = static_cast<int>(LeadingNumber(w.substr(kLevel.size())));
    } else if (w.starts_with(kBuffer)) {
      const int64_t limit = LeadingNumber(w.substr(kBuffer.size()));
      // "/logbuf:0" and "/logbuf:1" turn buffering off, "/logbuf:2" turns it on with a limit of 2,
      // and a negative number counts as 0.
      options.queue_limit = limit < 0 ? 0 : static_cast<uint32_t>(limit);
      options.buffered = limit > 1;
    }
  }
  return options;
}

std::u16string TlgFileName(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"\\/");
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  // Searched after the folder is cut off, so a dot in a folder name does not count.
  // "C:\a.b\tool.v2.exe" gives "tool.v2.tlg"; ".exe" leaves nothing and gives "log.tlg".
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  if (name.empty()) return u"log.tlg";
  return std::u16string(name) + u".tlg";
}

}  // namespace pavoke::reporter
