#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "generated/settings.h"
#include "log/comm/file_io.h"
#include "log/comm/mapped_file.h"
#include "log/detail/write_steps.h"
#include "log/qlog.h"
#include "tools/log_trial/trial.h"

namespace pavoke::log_trial {
namespace {

using kesk::qlog::WriteStep;

WriteStep g_kill_step = WriteStep::kTaken;
int g_kill_at = 0;  // the occurrence of the step that ends the process; 0: none
bool g_torn = false;
int g_seen = 0;

// The full-buffer run: the logger's writer thread is held before its first file write while
// the main thread logs on, so the window overflows and lines find no room.
std::atomic<bool> g_hold{false};
std::thread::id g_main_thread;

void HoldTheWriter(WriteStep step, const std::string&, const void*, size_t) {
  if (step != WriteStep::kBeforeWrite || std::this_thread::get_id() == g_main_thread) return;
  while (g_hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void KillAtStep(WriteStep step, const std::string& path, const void* data, size_t len) {
  if (step != g_kill_step || ++g_seen != g_kill_at) return;
  if (g_torn && len > 1) {
    // The file gets the first half of the block, as from a write cut off by the crash.
    if (auto file = kesk::comm::OpenLogFile(path, kesk::comm::FileMode::kAppend, nullptr)) {
      file->Write(data, len / 2);
    }
  }
  KillSelf();
}

}  // namespace

int RunWriter(const std::vector<std::string>& args) {
  if (args.size() < 6) return kWriterRefused;
  const std::string& logdir = args[0];
  const std::string& progress_path = args[1];
  const int mode = atoi(args[2].c_str());
  const int compress = atoi(args[3].c_str());
  const int trial = atoi(args[4].c_str());
  const int lines = atoi(args[5].c_str());
  // "full": the writer thread is held until all but the last kFullTail lines are logged;
  // "full-kill": the process ends there instead, its buffer still full.
  const std::string full = args.size() == 7 ? args[6] : "";
  if (!full.empty() && full != "full" && full != "full-kill") return kWriterRefused;
  if (args.size() >= 8) {
    g_kill_step = static_cast<WriteStep>(atoi(args[6].c_str()));
    g_kill_at = atoi(args[7].c_str());
    g_torn = args.size() >= 9 && args[8] == "torn";
    kesk::qlog::SetWriteStepHook(KillAtStep);
  } else if (!full.empty()) {
    g_main_thread = std::this_thread::get_id();
    g_hold = true;
    kesk::qlog::SetWriteStepHook(HoldTheWriter);
  }
  // The driver reads how many lines logger_write has returned from, even after a kill.
  kesk::comm::MappedFile progress;
  if (!progress.Open(progress_path, 8)) return kWriterRefused;
  std::atomic_ref<int64_t> confirmed(*reinterpret_cast<int64_t*>(progress.data()));

  kesk::qlog::LogConfig config;
  config.mode = mode;
  config.logdir = logdir;
  config.nameprefix = "QV_PAVOKE";
  config.pubkey = settings::kLogPublicKey;
  config.compress_mode = compress;
  kesk::qlog::qlog_open(config);
  kesk::qlog::logger_set_level(kesk::qlog::Info);
  char text[512];
  uint32_t noise = 2463534242u + static_cast<uint32_t>(trial);
  for (int i = 0; i < lines; ++i) {
    int at =
        snprintf(text, sizeof(text), "trial %d line %d of the crash trial, some words after it: %d",
                 trial, i, i * 7919 % 10007);
    if (!full.empty()) {
      // Letters that hardly compress, so that the window fills in a few hundred lines.
      text[at++] = ' ';
      for (int j = 0; j < 300; ++j) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        text[at++] = static_cast<char>('a' + noise % 26);
      }
      text[at] = 0;
      if (i == lines - kFullTail) {
        if (full == "full-kill") KillSelf();
        g_hold = false;
      }
    }
    kesk::qlog::LogEntryInfo info{};
    info.level = kesk::qlog::Info;
    info.tag = "trial";
    info.pid = info.tid = info.maintid = -1;
    kesk::qlog::log_gettimeofday(&info.timeval, nullptr);
    kesk::qlog::logger_write(&info, text);
    confirmed.store(i + 1);
    // Writer passes among the lines, as the companion's flush thread makes them; the pause
    // lets the writer run even on a loaded machine, so each kill point is reached.
    if (!full.empty() && g_hold.load()) continue;
    if (i % 100 == 99) {
      kesk::qlog::qlog_flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (i % 25 == 24) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  kesk::qlog::qlog_close();
  return 0;
}

}  // namespace pavoke::log_trial
