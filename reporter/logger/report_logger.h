// The reporter's logger: records of the ".tlg" format queued in memory and appended to the log
// in bursts, a copy of each to a listener window that asked for it through the logger's
// command window, and LogWrite, the one logging call of the reporter. Windows only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reporter/core/log_format.h"
#include "reporter/core/logger_options.h"
#include "reporter/core/tlg_record.h"
#include "reporter/logger/windows_text.h"

namespace pavoke::reporter {

// wParam codes of the command window's message 1025.
inline constexpr UINT kLoggerCommand = WM_USER + 1;
inline constexpr WPARAM kSetListener = 0x19820820;
inline constexpr WPARAM kGetListener = 0x19820821;
inline constexpr WPARAM kSetLevel = 0x19820822;
inline constexpr WPARAM kGetLevel = 0x19820823;
inline constexpr WPARAM kSetBuffered = 0x19820824;
inline constexpr WPARAM kGetBuffered = 0x19820825;
inline constexpr size_t kFlushBufferBytes = 102400;
// How long a record waits for the listener window to take it.
inline constexpr UINT kListenerTimeoutMs = 500;

struct ReportLoggerSetup {
  std::u16string command_line;  // its switches set the level and the buffering
  std::u16string log_path;      // empty: "<roaming app data>\Veltrix\Logs\<exe>.tlg"
};

class ReportLogger {
 public:
  // The process-wide logger, made once (safe against two threads logging at once) from the
  // process's command line, closed at exit.
  static ReportLogger& Instance();

  explicit ReportLogger(const ReportLoggerSetup& setup);
  ~ReportLogger();
  ReportLogger(const ReportLogger&) = delete;
  ReportLogger& operator=(const ReportLogger&) = delete;

  // Whether a record of `level` is written.
  bool Enabled(uint32_t level) const;
  // Builds a record of the reporter's level, hands a copy to the listener and queues it;
  // writes the queue when it is full or when unbuffered. Never fails the caller.
  void Write(std::u16string_view module, std::u16string_view message);
  // Writes what is queued; a log that cannot be opened keeps the queue for the next flush.
  void Flush();
  // Destroys the command window, writes the queue and writes nothing afterwards.
  void Close();
  // The same, leaving the command window to the end of the process.
  void CloseQueue();

  const std::u16string& path() const { return path_; }
  uint32_t session() const { return session_; }
  HWND command_window() const { return command_window_; }
  HWND listener() const { return listener_; }
  int level() const { return level_; }
  bool buffered() const { return buffered_; }

 private:
  static LRESULT CALLBACK CommandWindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT OnCommand(WPARAM code, LPARAM value);
  void SetListener(HWND window);
  void Rotate();
  void FlushLocked();

  CRITICAL_SECTION lock_;
  uint32_t process_id_ = 0;
  uint32_t session_ = 0;
  uint32_t start_tick_ = 0;
  std::u16string path_;
  std::atomic<HWND> listener_{nullptr};
  HWND command_window_ = nullptr;
  std::atomic<int> level_{kDefaultLogLevel};
  uint32_t queue_limit_ = kDefaultLogQueueLimit;
  std::atomic<bool> buffered_{true};
  bool opted_out_ = false;
  bool closed_ = false;
  std::vector<std::vector<uint8_t>> queue_;
};

// The default log path of the executable; empty when the roaming folder is unknown.
std::u16string DefaultTlgPath();

void LogWriteText(const char16_t* module, std::u16string_view message);

// The reporter's logging call: module text ("bugreport") and a printf-style wide format.
template <typename... Args>
void LogWrite(const char16_t* module, const char16_t* format, const Args&... args) {
  if (module == nullptr || format == nullptr) return;
  if (!ReportLogger::Instance().Enabled(kTlgLevel)) return;
  LogWriteText(module, FormatLogText(format, {MakeLogArg(args)...}));
}

}  // namespace pavoke::reporter
