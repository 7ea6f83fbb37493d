#include "log/formatter.h"

#include <algorithm>
#include <atomic>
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
  return level >= Verbose && level <= Fatal ? kLevelLetters[level] : "F";
}

size_t Room(const comm::PtrBuffer& out) { return out.MaxLength() - out.Length(); }

// Appends at the end and leaves the position there; what does not fit is cut.
void Append(comm::PtrBuffer& out, const char* data, size_t len) {
  out.SetLength(static_cast<int64_t>(out.Length()), out.Length());
  out.Write(data, len);
}

void FormatTime(const LogTimeval& tv, char* out, size_t size) {
  if (tv.tv_sec == 0) {
    out[0] = '\0';
    return;
  }
  static std::once_flag tz_once;
  std::call_once(tz_once, [] { tzset(); });
  const time_t seconds = tv.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  // Negating the double would print UTC as "-0.0".
  const double offset_hours = static_cast<double>(-timezone) / 3600.0;
  snprintf(out, size, "%d-%02d-%02d %+.1f %02d:%02d:%02d.%.3d", local.tm_year + 1900,
           local.tm_mon + 1, local.tm_mday, offset_hours, local.tm_hour, local.tm_min, local.tm_sec,
           tv.tv_usec / 1000);
}

}  // namespace

void log_format_line(const LogEntryInfo* info, const char* body, comm::PtrBuffer& out) {
  if (out.Length() + kMinRoom >= out.MaxLength()) {
    const int32_t count = ++g_size_error_count;
    g_size_error_length = static_cast<int32_t>(body == nullptr ? 0 : strnlen(body, 1048576));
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
    char time_text[64];
    FormatTime(info->timeval, time_text, sizeof(time_text));
    char function[kFunctionNameSize] = "";
    extract_function_name(info->func_name, function, sizeof(function));
    char header[kHeaderLimit];
    int n = snprintf(header, sizeof(header), "[%s][%s][%lld, %lld%s][%s][%s:%d, %s][",
                     body == nullptr ? "F" : LevelLetter(info->level), time_text,
                     static_cast<long long>(info->pid), static_cast<long long>(info->tid),
                     info->tid == info->maintid ? "*" : "", info->tag ? info->tag : "",
                     extract_file_name(info->filename), info->line, function);
    // A longer header is cut; the body follows the cut.
    if (n > 0) Append(out, header, std::min(static_cast<size_t>(n), sizeof(header) - 1));
  }
  if (body == nullptr) {
    static constexpr char kNullBody[] = "error!! NULL==_logbody";
    Append(out, kNullBody, sizeof(kNullBody) - 1);
  } else {
    const size_t room = Room(out);
    const size_t limit = room <= kBodyReserve ? 0 : std::min(kBodyLimit, room - kBodyReserve);
    Append(out, body, strnlen(body, limit));
  }
  if (out.Length() == start || out.Ptr()[out.Length() - 1] != '\n') Append(out, "\n", 1);
}

ConsoleOutputFunc log_set_console_output(ConsoleOutputFunc output) {
  return g_console_output.exchange(output);
}

void log_format_console_line(const LogEntryInfo* info, const char* text) {
  if (info == nullptr || text == nullptr) return;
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
      end = p;
      break;
    }
  }
  const char* from = sig;
  size_t len = strlen(sig);
  if (end != nullptr && start + 1 < end) {
    from = start;
    len = static_cast<size_t>(end - start);
  }
  len = std::min(len, size - 1);
  memcpy(out, from, len);
  out[len] = '\0';
}

}  // namespace kesk::qlog
