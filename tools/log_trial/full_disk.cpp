/*
 * Logs through the real logger while a filler file takes up the disk, deletes the filler, logs on,
 * then decodes the files to see what was kept. Lines tagged "full" may be lost and are only
 * counted; the "after" lines decide the result. They must all be there in order, which shows that
 * the logger recovers once space returns.
 */
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "generated/settings.h"
#include "log/qlog.h"
#include "testing/test_support.h"
#include "tools/log_trial/trial.h"
#include "tools/qlog_decode/qlog_decoder.h"

namespace pavoke::log_trial {
namespace {

namespace fs = std::filesystem;

constexpr int kLinesWhileFull = 300;
constexpr int kLinesAfter = 2000;

void Log(const char* what, int i) {
  char text[160];
  snprintf(text, sizeof(text), "%s line %d of the full-disk trial, with a few more words", what, i);
  kesk::qlog::LogEntryInfo info{};
  info.level = kesk::qlog::Info;
  info.tag = "trial";
  info.pid = info.tid = info.maintid = -1;
  kesk::qlog::log_gettimeofday(&info.timeval, nullptr);
  kesk::qlog::logger_write(&info, text);
}

}  // namespace

// The filler must already exist and fill the disk, as nothing here creates it. Returns 2 for too
// few arguments, 1 when the check fails and 0 when it holds.
int RunFullDisk(const std::vector<std::string>& args) {
  if (args.size() < 4) return 2;
  const fs::path logdir = args[0];
  const fs::path filler = args[1];
  const int mode = atoi(args[2].c_str());
  const int compress = atoi(args[3].c_str());
  const std::u16string win = testing::WinPath(logdir);

  kesk::qlog::LogConfig config;
  config.mode = mode;
  config.logdir = std::string(win.begin(), win.end());
  config.nameprefix = "QV_PAVOKE";
  config.pubkey = settings::kLogPublicKey;
  config.compress_mode = compress;
  kesk::qlog::qlog_open(config);
  kesk::qlog::logger_set_level(kesk::qlog::Info);
  for (int i = 0; i < kLinesWhileFull; ++i) Log("full", i);
  // Let the writer try the full disk, too.
  kesk::qlog::qlog_flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::error_code error;
  // The error code overload keeps a failed removal from throwing; the trial then simply goes on.
  fs::remove(filler, error);
  for (int i = 0; i < kLinesAfter; ++i) Log("after", i);
  // Closed before the files are read, so that the lines still buffered can reach them.
  kesk::qlog::qlog_close();

  std::string bytes;
  for (const auto& e : fs::directory_iterator(logdir)) {
    if (e.path().extension() == ".qlog") bytes += testing::ReadFile(e.path());
  }
  std::string key = testing::ReadFile(testing::SourceDir() / "tools/dev-keys/log_private_key.txt");
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  const auto result = qlog_decode::DecodeLog(bytes, key);
  int after = 0, full = 0, out_of_order = 0;
  // Stays in the report when no line about the appender mode is found; otherwise the last such
  // line replaces it.
  std::string mmap_line = "open lines lost to the full disk";
  for (const auto& line : result.Lines()) {
    if (line.find("log appender mode:") != std::string::npos) mmap_line = line;
    int n = -1;
    const size_t at = line.find("][after line ");
    if (at != std::string::npos && sscanf(line.c_str() + at, "][after line %d", &n) == 1) {
      // `after` is the number expected next. For 0, 1, 3 the 3 meets an expected 2 and counts as
      // one fault, then 4 is expected, so a single gap is not counted again at each later line.
      if (n != after) ++out_of_order;
      after = n + 1;
    }
    if (line.find("][full line ") != std::string::npos) ++full;
  }
  for (const auto& e : result.errors) fprintf(stderr, "decode: %s\n", e.c_str());
  printf(
      "%s %s full disk: \"%s\"; %d of %d lines logged while full kept; %d of %d after space "
      "returned, %d out of order; decode errors %zu\n",
      mode == 1 ? "sync" : "async", compress == 1 ? "zstd" : "zlib", mmap_line.c_str(), full,
      kLinesWhileFull, after - out_of_order, kLinesAfter, out_of_order, result.errors.size());
  // `after` equals kLinesAfter only when the last line found is number 1999, so a lost tail fails
  // even though it leaves no gap.
  return after == kLinesAfter && out_of_order == 0 && result.errors.empty() ? 0 : 1;
}

}  // namespace pavoke::log_trial
