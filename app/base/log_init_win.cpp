#include "app/base/log_init.h"

#include "app/base/log.h"
#include "app/base/log_init_p.h"
#include "app/base/log_p.h"
#include "ime/base/product_paths.h"
#include "platform/win32.h"

namespace pavoke::app {

namespace {

constexpr uint64_t kFileSizeLimit = 30000000;
constexpr int32_t kFileLifetimeSeconds = 172800;
constexpr DWORD kFlushPeriodMs = 5000;

HANDLE g_flush_stop = nullptr;

DWORD WINAPI LogFlushThreadProc(LPVOID) {
  detail::RunLogFlushLoop(g_flush_stop, kFlushPeriodMs, &kesk::qlog::qlog_flush);
  return 0;
}

bool IsAbsoluteFolder(const std::u16string& folder) {
  const auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
  const bool drive =
      folder.size() >= 3 && folder[1] == u':' && separator(folder[2]) &&
      ((folder[0] >= u'A' && folder[0] <= u'Z') || (folder[0] >= u'a' && folder[0] <= u'z'));
  const bool unc = folder.size() >= 3 && separator(folder[0]) && separator(folder[1]);
  return drive || unc;
}

}  // namespace

namespace detail {

void RunLogFlushLoop(void* stop_event, uint32_t period_ms, void (*flush)()) {
  // WaitForSingleObject times out on the tick count, which never jumps with the wall clock.
  while (WaitForSingleObject(stop_event, period_ms) == WAIT_TIMEOUT) flush();
}

}  // namespace detail

void InitLog() {
  ime::WideString folder = ime::GetDataDirectory();
  // Without a data folder the log would land wherever the current directory is.
  if (folder.empty()) return;
  folder.Append(u"log\\");
  InitLogIn(folder.ToStdWString());
}

bool InitLogIn(const std::u16string& log_folder) {
  if (!IsAbsoluteFolder(log_folder)) return false;
  ime::WideString folder(log_folder.c_str());
  const std::string folder_utf8 = folder.ToUtf8();
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(folder.c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // The appender creates its folder itself as well.
    folder.CreateDirectories();
  }
  kesk::qlog::qlog_set_file_size_limit(kFileSizeLimit);
  kesk::qlog::qlog_set_file_lifetime(kFileLifetimeSeconds);
  kesk::qlog::qlog_open(MakeLogConfig(folder_utf8));
  kesk::qlog::logger_set_level(kesk::qlog::Info);

  // Manual reset: once set, the stop stays visible however late the thread waits.
  g_flush_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!g_flush_stop) return true;
  HANDLE thread = CreateThread(nullptr, 0, &LogFlushThreadProc, nullptr, 0, nullptr);
  detail::LogReadyMarker().store(thread, std::memory_order_release);
  return true;
}

void StopLogFlushThread() {
  std::atomic<void*>& marker = detail::LogReadyMarker();
  HANDLE thread = marker.load(std::memory_order_acquire);
  // Never started: the marker stays null, so nothing is written for the whole run.
  if (thread == nullptr || thread == INVALID_HANDLE_VALUE) return;
  SetEvent(g_flush_stop);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  marker.store(INVALID_HANDLE_VALUE, std::memory_order_release);
  CloseHandle(g_flush_stop);
  g_flush_stop = nullptr;
}

}  // namespace pavoke::app
