/*
 * Turns a log entry and its body into one bounded line at the end of the caller's buffer.
 * log_format_line checks for room, builds the header in a fixed array, appends it, then gives the
 * body what is left while keeping space for the newline. The clock text is cached per thread; the
 * refusal counters and the console hook are shared by the whole process through atomics. Console
 * lines take a separate path that ends in the hook, if one is set.
 */
#include "log/formatter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace kesk::qlog {
namespace {

constexpr const char* kLevelLetters[] = {"V", "D", "I", "W", "E", "F"};
constexpr size_t kMinRoom = 5120;
constexpr size_t kHeaderLimit = 1024;
constexpr size_t kBodyLimit = 65535;
constexpr size_t kBodyReserve = 130;
constexpr size_t kFunctionNameSize = 128;

// Counted without a lock in spirit; relaxed atomics keep it well defined.
std::atomic<int32_t> g_size_error_count{0};
std::atomic<int32_t> g_size_error_length{0};
std::atomic<ConsoleOutputFunc> g_console_output{nullptr};

const char* LevelLetter(int32_t level) {
  // A level outside Verbose to Fatal prints as F instead of indexing the table.
  return level >= Verbose && level <= Fatal ? kLevelLetters[level] : "F";
}

size_t Room(const comm::PtrBuffer& out) { return out.MaxLength() - out.Length(); }

// Appends at the end and leaves the position there; what does not fit is cut.
void Append(comm::PtrBuffer& out, const char* data, size_t len) {
  out.SetLength(static_cast<int64_t>(out.Length()), out.Length());
  out.Write(data, len);
}

// Builds a line header within a fixed array; what does not fit is cut, as snprintf would.
class HeaderText {
 public:
  void Add(const char* text) {
    for (; *text != '\0' && length_ < kHeaderLimit - 1; ++text) text_[length_++] = *text;
  }
  void Add(const char* text, size_t len) {
    len = std::min(len, kHeaderLimit - 1 - length_);
    memcpy(text_ + length_, text, len);
    length_ += len;
  }
  void AddInt(long long value) {
    char digits[24];
    size_t n = 0;
    // Negating in unsigned arithmetic keeps the most negative value well defined. Digits fill the
    // array from its end: -42 stores 2, 4, then the sign, and the last 3 bytes are added. The loop
    // body runs at least once, so 0 still prints a digit.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
      digits[sizeof(digits) - 1 - n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[sizeof(digits) - 1 - n++] = '-';
    Add(digits + sizeof(digits) - n, n);
  }
  const char* data() const { return text_; }
  size_t length() const { return length_; }

 private:
  char text_[kHeaderLimit];
  size_t length_ = 0;
};

// The date, zone and clock of one second; a thread formats it again only when the second or
// the zone changes, since localtime_r and the float formatting cost more than the rest of the
// line.
struct SecondText {
  int64_t second = -1;
  long zone = 0;
  char text[48] = "";
  size_t length = 0;
};

void AddTime(const LogTimeval& tv, HeaderText& header) {
  // An entry without a time leaves its brackets empty.
  if (tv.tv_sec == 0) return;
  thread_local SecondText cached;
  if (cached.second != tv.tv_sec || cached.zone != timezone) {
    // localtime_r need not set `timezone`, so tzset has to run before the offset is read.
    static std::once_flag tz_once;
    std::call_once(tz_once, [] { tzset(); });
    const time_t seconds = tv.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    // Negating the double would print UTC as "-0.0".
    const double offset_hours = static_cast<double>(-timezone) / 3600.0;
    // `timezone` counts seconds west of UTC: -28800 prints as "+8.0".
    const int n = snprintf(cached.text, sizeof(cached.text), "%d-%02d-%02d %+.1f %02d:%02d:%02d",
                           local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, offset_hours,
                           local.tm_hour, local.tm_min, local.tm_sec);
    cached.length = n > 0 ? std::min(static_cast<size_t>(n), sizeof(cached.text) - 1) : 0;
    cached.second = tv.tv_sec;
    cached.zone = timezone;
  }
  header.Add(cached.text, cached.length);
  const int32_t millis = tv.tv_usec / 1000;
  if (millis >= 0 && millis <= 999) {
    // There is no terminator, hence the explicit length below; 7 ms gives ".007".
    const char fraction[4] = {'.', static_cast<char>('0' + millis / 100),
                              static_cast<char>('0' + millis / 10 % 10),
                              static_cast<char>('0' + millis % 10)};
    header.Add(fraction, sizeof(fraction));
  } else {
    char fraction[16];
    const int n = snprintf(fraction, sizeof(fraction), ".%.3d", millis);
    header.Add(fraction, static_cast<size_t>(std::max(n, 0)));
  }
}

}  // namespace

void log_format_line(const LogEntryInfo* info, const char* body, comm::PtrBuffer& out) {
  if (out.Length() + kMinRoom >= out.MaxLength()) {
    const int32_t count = ++g_size_error_count;
    g_size_error_length = static_cast<int32_t>(body == nullptr ? 0 : strnlen(body, 1048576));
    // The notice is shorter than 128 bytes, so it fits whole. Until one can be written the count
    // keeps growing: three refused lines without room for it, then a fourth with room, report a
    // count of 4 and the fourth body's length.
    if (Room(out) >= 128) {
      char notice[kHeaderLimit];
      const int n = snprintf(notice, sizeof(notice), "[F]log_size <= 5*1024, err(%d, %d)\n", count,
                             g_size_error_length.load());
      Append(out, notice, static_cast<size_t>(n));
      g_size_error_count = 0;
      g_size_error_length = 0;
    }
    return;
  }
  const size_t start = out.Length();
  if (info != nullptr) {
    // Must start empty, because a null signature leaves the array untouched.
    char function[kFunctionNameSize] = "";
    extract_function_name(info->func_name, function, sizeof(function));
    // "[L][time][pid, tid*][tag][file:line, function]["; a longer header is cut and the body
    // follows the cut.
    HeaderText header;
    header.Add("[");
    // A null body is marked F whatever level the entry carries.
    header.Add(body == nullptr ? "F" : LevelLetter(info->level));
    header.Add("][");
    AddTime(info->timeval, header);
    header.Add("][");
    header.AddInt(info->pid);
    header.Add(", ");
    header.AddInt(info->tid);
    if (info->tid == info->maintid) header.Add("*");
    header.Add("][");
    header.Add(info->tag ? info->tag : "");
    header.Add("][");
    header.Add(extract_file_name(info->filename));
    header.Add(":");
    header.AddInt(info->line);
    header.Add(", ");
    header.Add(function);
    header.Add("][");
    Append(out, header.data(), header.length());
  }
  if (body == nullptr) {
    static constexpr char kNullBody[] = "error!! NULL==_logbody";
    Append(out, kNullBody, sizeof(kNullBody) - 1);
  } else {
    const size_t room = Room(out);
    // strnlen stops at this limit, so a long body is not read to its end. With 5000 bytes left
    // after the header, the body gets at most 4870 and the newline still fits.
    const size_t limit = room <= kBodyReserve ? 0 : std::min(kBodyLimit, room - kBodyReserve);
    Append(out, body, strnlen(body, limit));
  }
  // Comparing with `start` first avoids reading before an empty buffer, and keeps an earlier
  // line's newline from passing for this one's.
  if (out.Length() == start || out.Ptr()[out.Length() - 1] != '\n') Append(out, "\n", 1);
}

ConsoleOutputFunc log_set_console_output(ConsoleOutputFunc output) {
  // The previous hook is returned so that a caller can put it back.
  return g_console_output.exchange(output);
}

void log_format_console_line(const LogEntryInfo* info, const char* text) {
  if (info == nullptr || text == nullptr) return;
  // Loaded once, so the null test and the call see the same pointer even if the hook is replaced
  // meanwhile.
  ConsoleOutputFunc output = g_console_output.load();
  char function[kFunctionNameSize] = "";
  extract_function_name(info->func_name, function, sizeof(function));
  char line[16384];
  snprintf(line, sizeof(line), "[%s][%s][%s, %s, %d][%s\n", LevelLetter(info->level),
           info->tag ? info->tag : "", extract_file_name(info->filename), function, info->line,
           text);
  if (output != nullptr) output(line);
}

const char* extract_file_name(const char* path) {
  if (path == nullptr) return "";
  // Any backslash wins over a slash, even a later one: "a\b/c.cpp" gives "b/c.cpp".
  const char* cut = strrchr(path, '\\');
  if (cut == nullptr) cut = strrchr(path, '/');
  if (cut == nullptr || cut[1] == '\0') return path;
  return cut + 1;
}

void extract_function_name(const char* sig, char* out, size_t size) {
  if (sig == nullptr || size == 0) return;
  const char* start = sig;
  const char* end = nullptr;
  bool seen_paren = false;
  // `start` moves past each space before the first parenthesis and past each "::", while `end`
  // marks the parenthesis. In "void Widget::Paint(int)" it goes from "void" to "Widget" to
  // "Paint".
  for (const char* p = sig; *p != '\0'; ++p) {
    if (*p == ' ' && !seen_paren) {
      start = p + 1;
    } else if (p[0] == ':' && p[1] == ':') {
      start = p + 2;
      ++p;
    } else if (*p == '(') {
      end = p;
      seen_paren = true;
    } else if (*p == ':' || *p == ']') {
      // Objective-C signatures end their first name here: "-[Widget paint:]" gives "paint".
      end = p;
      break;
    }
  }
  const char* from = sig;
  size_t len = strlen(sig);
  // Without an end mark, or with a name shorter than two characters, the whole signature is
  // copied.
  if (end != nullptr && start + 1 < end) {
    from = start;
    len = static_cast<size_t>(end - start);
  }
  len = std::min(len, size - 1);
  memcpy(out, from, len);
  out[len] = '\0';
}

}  // namespace kesk::qlog
