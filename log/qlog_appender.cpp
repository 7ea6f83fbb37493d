#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "log/detail/appender.h"
#include "log/qlog.h"

namespace kesk::qlog {
namespace {

std::atomic<QloggerAppender*> g_appender{nullptr};
// Closed appenders stay alive: a line racing with qlog_close may still reach one, and finds
// it closed.
std::vector<QloggerAppender*>* g_retired = new std::vector<QloggerAppender*>;
std::atomic<bool> g_released{true};
std::atomic<uint64_t> g_pending_max_file_size{0};
std::atomic<int32_t> g_pending_max_alive{0};
std::mutex g_close_mutex;
bool g_exit_handler_registered = false;

constexpr int32_t kMinLifetime = 86399;

void AppenderFunction(const LogEntryInfo* info, const char* text) {
  if (g_released) return;
  QloggerAppender* appender = g_appender.load();
  if (appender != nullptr) appender->Write(info, text);
}

#if !defined(PAVOKE_WINELIB) && !defined(PAVOKE_MINGW)
void CloseAtExit() {
  std::lock_guard<std::mutex> lock(g_close_mutex);
  if (g_released.exchange(true)) return;
  if (QloggerAppender* appender = g_appender.load()) appender->Close();
}
#endif

}  // namespace

int64_t EffectiveMaxAliveDuration(int32_t pending_seconds) {
  return pending_seconds > kMinLifetime ? pending_seconds
                                        : QloggerAppender::kDefaultMaxAliveDuration;
}

void qlog_open(const LogConfig& config) {
  std::lock_guard<std::mutex> lock(g_close_mutex);
  if (QloggerAppender* existing = g_appender.load()) {
    existing->WriteNoteToFile("appender has already been opened. _dir:%s _nameprefix:%s",
                              config.logdir.c_str(), config.nameprefix.c_str());
    return;
  }
  auto* appender =
      new QloggerAppender(g_pending_max_file_size, EffectiveMaxAliveDuration(g_pending_max_alive));
  appender->Open(config);
  g_appender = appender;
  g_released = false;
  logger_set_output(AppenderFunction);
  if (!g_exit_handler_registered) {
    g_exit_handler_registered = true;
#if defined(PAVOKE_WINELIB) || defined(PAVOKE_MINGW)
    // Not on Windows: the C library's exit handlers run after the process's other threads have
    // been stopped wherever they stood (under Wine on the Unix side, with no Win32 left when
    // the process was ended from outside), and closing there waited for the writer for ever.
    // The lines of a run that ends unclosed stay in the mapped crash buffer for the next start.
#else
    std::atexit(CloseAtExit);
#endif
  }
}

void qlog_close() {
  std::lock_guard<std::mutex> lock(g_close_mutex);
  if (g_released.exchange(true)) return;
  QloggerAppender* appender = g_appender.exchange(nullptr);
  if (appender == nullptr) return;
  appender->Close();
  g_retired->push_back(appender);
}

void qlog_flush() {
  if (g_released) return;
  if (QloggerAppender* appender = g_appender.load()) appender->Notify();
}

void qlog_set_file_size_limit(uint64_t bytes) {
  g_pending_max_file_size = bytes;
  if (g_released) return;
  if (QloggerAppender* appender = g_appender.load()) appender->SetMaxFileSize(bytes);
}

void qlog_set_file_lifetime(int32_t seconds) {
  g_pending_max_alive = seconds;
  if (g_released || seconds <= kMinLifetime) return;
  if (QloggerAppender* appender = g_appender.load()) appender->SetMaxAliveDuration(seconds);
}

}  // namespace kesk::qlog
