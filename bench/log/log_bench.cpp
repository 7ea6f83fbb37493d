// log_bench [--benchmark_filter=...]: the logger against spdlog's asynchronous file logger.
//   Call/*      cost of one logging call on the calling thread (lines stay in memory or queue)
//   Floor/*     the same lines, formatted beforehand, only compressed with a flush each and
//               enciphered in place: what a call cannot go below
//   Sustained/* N lines written and closed: lines per second that reach the disk; counters
//               give the bytes on disk, the compression ratio and lines lost to a full buffer.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>
#include <zstd.h>

#include "generated/settings.h"
#include "log/comm/ptr_buffer.h"
#include "log/formatter.h"
#include "log/log_crypt.h"
#include "log/qlog.h"
#include "tools/qlog_decode/qlog_decoder.h"

namespace {

namespace fs = std::filesystem;
using namespace kesk::qlog;

// Old contents are removed before the folder is made anew, since FolderBytes and DecodeFolder take
// in whatever matching files they find there. The path depends on the name alone, so a second call
// with the same name empties the folder the first one returned.
fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("pavoke_log_bench_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Log-like text: words, identifiers, numbers and paths, as diagnostics read.
std::string Message(size_t size, uint32_t seed) {
  static const char* kWords[] = {
      "request", "dict",     "download", "version", "server",  "pipe",    "status",  "ok",
      "failed",  "retry",    "bytes",    "ms",      "session", "check",   "update",  "hot",
      "list",    "id",       "reply",    "timeout", "unzip",   "archive", "folder",  "user",
      "event",   "posted",   "handler",  "window",  "message", "config",  "value",   "key",
      "store",   "write",    "read",     "open",    "close",   "queue",   "worker",  "thread",
      "http",    "response", "code",     "length",  "crc",     "match",   "install", "profile"};
  // The seed alone fixes the text, so within one build the zlib, zstd and spdlog cases of one size
  // all log the same 4096 messages.
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    // Cases 0, 1 and 2 (a number, a hex id, a path) each come up about once in six tokens; the
    // remaining half are plain words.
    switch (random() % 6) {
      case 0:
        text += std::to_string(random() % 1000000);
        break;
      case 1: {
        char hex[16];
        snprintf(hex, sizeof(hex), "%08x", static_cast<unsigned>(random()));
        text += hex;
        break;
      }
      case 2:
        // 48 is the length of kWords, written out here but derived with sizeof in the default
        // case. Removing a word means lowering this number too, or the index can run past the
        // table.
        text += "C:\\Users\\u" + std::to_string(random() % 100) + "\\Dict\\" +
                kWords[random() % 48] + ".zip";
        break;
      default:
        text += kWords[random() % (sizeof(kWords) / sizeof(kWords[0]))];
    }
    text += random() % 4 == 0 ? ", " : " ";
  }
  // The loop stops at or past the wanted size, so the last token is cut, even mid-word, to make
  // the line exactly `size` bytes.
  text.resize(size);
  return text;
}

// Enough distinct lines that no compressor window sees a repeat.
std::vector<std::string> Messages(size_t size) {
  // At the smallest size used, 4096 lines of 100 bytes make 409,600 bytes before a text comes
  // round again, well beyond deflate's 32 KB window and the 64 KB one that BM_Floor sets for zstd.
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < 4096; ++i) texts.push_back(Message(size, i));
  return texts;
}

// Fills in the entry by hand and calls logger_write directly, so reading the clock and the process
// and thread ids is part of the measured cost. BM_Sustained_Qlog recognises these lines by the
// tag, so a change to it must be made there as well.
void WriteLine(const std::string& text) {
  LogEntryInfo info{};
  info.level = Info;
  info.tag = "QV_PAVOKE_Bench";
  info.filename = __FILE__;
  info.func_name = "LogBench::WriteLine";
  info.line = __LINE__;
  log_gettimeofday(&info.timeval, nullptr);
  info.pid = logger_pid();
  info.tid = logger_tid();
  info.maintid = logger_main_tid();
  logger_write(&info, text.c_str());
}

// DecodeFolder reads the files back with the key from PrivateKey(), so that key and this public
// key have to be a pair.
LogConfig Config(const fs::path& dir, int32_t compress_mode) {
  LogConfig config;
  config.logdir = dir.string();
  config.nameprefix = "QV_PAVOKE";
  config.pubkey = pavoke::settings::kLogPublicKey;
  config.compress_mode = compress_mode;
  config.compress_level = 6;
  return config;
}

// The extension is compared with its dot, as in ".qlog", and subfolders are not entered. With no
// match the total is 0, which BM_Sustained_Qlog has to guard against when it divides.
uint64_t FolderBytes(const fs::path& dir, const std::string& extension) {
  uint64_t total = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == extension) total += fs::file_size(e.path());
  }
  return total;
}

// Extraction stops at white space, so a newline at the end of the file does not become part of the
// key. If the file can't be opened the key comes back empty.
std::string PrivateKey() {
  std::ifstream in(PAVOKE_LOG_PRIVATE_KEY_FILE);
  std::string key;
  in >> key;
  return key;
}

// Joins the files in directory order, which the standard leaves unspecified, and decodes them as
// one log. That is enough for callers that only count lines and bytes; don't rely on the order of
// lines across files. Call it after qlog_close, when the lines have been written out.
pavoke::qlog_decode::DecodeResult DecodeFolder(const fs::path& dir) {
  std::string bytes;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".qlog") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    bytes += all.str();
  }
  return pavoke::qlog_decode::DecodeLog(bytes, PrivateKey());
}

// Counts lines, not occurrences: a line holding the needle twice still adds one.
size_t CountLines(const fs::path& dir, const std::string& needle) {
  size_t count = 0;
  for (const auto& line : DecodeFolder(dir).Lines())
    count += line.find(needle) != std::string::npos;
  return count;
}

// Compressor 0 zlib, 1 zstd; range(0) is the line size.
void BM_Call_Qlog(benchmark::State& state, int32_t compress_mode) {
  const fs::path dir = FreshDir("call");
  qlog_set_file_size_limit(0);
  qlog_open(Config(dir, compress_mode));
  logger_set_level(Info);
  const auto texts = Messages(static_cast<size_t>(state.range(0)));
  size_t i = 0;
  // The texts are built before this loop and so are not timed. The index wraps, so call 4097 logs
  // the first text again.
  for (auto _ : state) WriteLine(texts[i++ % texts.size()]);
  state.SetItemsProcessed(state.iterations());
  // The log must be closed before it is decoded below, and the folder may go only after the
  // notices have been counted.
  qlog_close();
  // A line that meets a full buffer costs only its notice: count them, or the figure flatters.
  state.counters["overflow_notices"] =
      static_cast<double>(CountLines(dir, "sg_buffer_async.Length()"));
  fs::remove_all(dir);
}

// The block the logger compresses into, restarted when it fills as the logger's is.
constexpr size_t kBlockLength = 153600;

// Repeats the entry that WriteLine fills in, so that the floor is measured on lines of the same
// make-up. Formatting happens here, ahead of the timed loop, and each line is copied out at the
// length the formatter reached in its 16 KB buffer.
std::vector<std::string> FormattedLines(size_t size) {
  std::vector<std::string> lines;
  for (const std::string& text : Messages(size)) {
    LogEntryInfo info{};
    info.level = Info;
    info.tag = "QV_PAVOKE_Bench";
    info.filename = __FILE__;
    info.func_name = "LogBench::WriteLine";
    info.line = __LINE__;
    log_gettimeofday(&info.timeval, nullptr);
    info.pid = logger_pid();
    info.tid = logger_tid();
    info.maintid = logger_main_tid();
    std::vector<char> memory(16384);
    kesk::comm::PtrBuffer out(memory.data(), 0, memory.size());
    log_format_line(&info, text.c_str(), out);
    lines.emplace_back(memory.data(), out.Length());
  }
  return lines;
}

// Compressor 0: raw deflate at level 9 with a sync flush per line, as the zlib block is
// written; 1: zstd at level 6, window 2^16, flushed per line.
void BM_Floor(benchmark::State& state, int32_t compress_mode) {
  const auto lines = FormattedLines(static_cast<size_t>(state.range(0)));
  LogCrypt crypt(pavoke::settings::kLogPublicKey, nullptr);
  std::vector<uint8_t> block(kBlockLength);
  // `used` is how much of the block holds compressed bytes; `tail` is how many at its end
  // EncryptInPlace reported as left over, to be passed in again with the next line.
  size_t used = 0, tail = 0;
  z_stream zlib{};
  // The negative window bits ask for raw deflate with no header or checksum, and 15 gives a window
  // of 2^15 = 32 KB.
  deflateInit2(&zlib, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  ZSTD_CCtx* zstd = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(zstd, ZSTD_c_compressionLevel, 6);
  ZSTD_CCtx_setParameter(zstd, ZSTD_c_windowLog, 16);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& line = lines[i++ % lines.size()];
    // The 1024 spare bytes allow for output larger than its input and for the flush marker. A line
    // of 1000 bytes restarts the block once `used` exceeds 153600 - 1000 - 1024 = 151576.
    if (used + line.size() + 1024 > block.size()) {
      // Both go to zero together: a tail kept from the old block would make `used - tail` point
      // before the start of the buffer. The compressors restart too, as a new block can't refer
      // back to the old one; a session-only reset keeps zstd's level and window.
      used = tail = 0;
      deflateReset(&zlib);
      ZSTD_CCtx_reset(zstd, ZSTD_reset_session_only);
    }
    size_t n;
    if (compress_mode == 0) {
      zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(line.data()));
      zlib.avail_in = static_cast<uInt>(line.size());
      zlib.next_out = block.data() + used;
      zlib.avail_out = static_cast<uInt>(block.size() - used);
      // A sync flush brings out all pending output up to a byte boundary but keeps the window, so
      // later lines still compress against earlier ones. The line's size is the drop in free
      // space: with `used` at 1000, 152600 bytes are free, and 152520 left afterwards means n =
      // 80.
      deflate(&zlib, Z_SYNC_FLUSH);
      n = block.size() - used - zlib.avail_out;
    } else {
      ZSTD_inBuffer in{line.data(), line.size(), 0};
      ZSTD_outBuffer out{block.data() + used, block.size() - used, 0};
      ZSTD_compressStream2(zstd, &out, &in, ZSTD_e_flush);
      n = out.pos;
    }
    // Starts at the left-over bytes rather than at the new ones. With used = 100, tail = 4 and n =
    // 50, it covers the 54 bytes from offset 96 to 150, and `used` then becomes 150.
    tail = crypt.EncryptInPlace(block.data() + used - tail, tail + n);
    used += n;
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations());
  deflateEnd(&zlib);
  ZSTD_freeCCtx(zstd);
}

// create_async makes a logger that blocks when its queue of 8192 messages is full, so no line is
// lost, but a call that meets a full queue has its wait included in the figure. That is why there
// is no overflow counter here.
void BM_Call_Spdlog(benchmark::State& state) {
  const fs::path dir = FreshDir("call_spdlog");
  spdlog::init_thread_pool(8192, 1);
  auto logger = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>(
      "bench", (dir / "spdlog.log").string());
  const auto texts = Messages(static_cast<size_t>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    logger->info("[{}:{}, {}] {}", __FILE__, __LINE__, "WriteLine", texts[i++ % texts.size()]);
  }
  state.SetItemsProcessed(state.iterations());
  // Runs after the timed loop, so draining the queue does not count towards the cost of a call.
  spdlog::drop_all();
  spdlog::shutdown();
  fs::remove_all(dir);
}

// With lines of 1000 bytes this is 200 MB of message text in each iteration, and 20 MB with lines
// of 100.
constexpr int kSustainedLines = 200000;

// Times the writes, the flushes and the close, as the close is what brings the last lines to disk;
// making the folder, opening the log and decoding it fall in the paused stretches. The counters
// are overwritten in each iteration and so describe the last one.
void BM_Sustained_Qlog(benchmark::State& state, int32_t compress_mode) {
  const size_t size = static_cast<size_t>(state.range(0));
  const auto texts = Messages(size);
  uint64_t on_disk = 0, raw = 0, reached = 0, notices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = FreshDir("sustained");
    qlog_set_file_size_limit(0);
    qlog_open(Config(dir, compress_mode));
    logger_set_level(Info);
    state.ResumeTiming();
    for (int i = 0; i < kSustainedLines; ++i) {
      WriteLine(texts[i % texts.size()]);
      if (i % 20000 == 0) qlog_flush();  // the companion's flush thread, every 5 s
    }
    qlog_close();
    state.PauseTiming();
    on_disk = FolderBytes(dir, ".qlog");
    const auto decoded = DecodeFolder(dir);
    raw = decoded.Text().size();
    reached = 0;
    notices = 0;
    for (const auto& line : decoded.Lines()) {
      if (line.find("[QV_PAVOKE_Bench]") != std::string::npos) ++reached;
      if (line.find("sg_buffer_async.Length()") != std::string::npos) ++notices;
    }
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  // Only lines found again in the decoded log count as processed, so dropping lines can't raise
  // the rate. The last iteration's number stands for each of them.
  state.SetItemsProcessed(static_cast<int64_t>(reached) * state.iterations());
  state.counters["bytes_on_disk"] = static_cast<double>(on_disk);
  // Decoded text over bytes on disk: 20 MB of text in 4 MB of files gives 5. An empty folder gives
  // 0 instead of a division by zero.
  state.counters["ratio"] = on_disk ? static_cast<double>(raw) / on_disk : 0;
  state.counters["overflow_notices"] = static_cast<double>(notices);
  state.counters["lost_lines"] =
      static_cast<double>(kSustainedLines - static_cast<int64_t>(reached));
}

void BM_Sustained_Spdlog(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const auto texts = Messages(size);
  uint64_t on_disk = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = FreshDir("sustained_spdlog");
    // The pool is made anew in each iteration because the shutdown below tears it down.
    spdlog::init_thread_pool(8192, 1);
    auto logger = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>(
        "bench", (dir / "spdlog.log").string());
    state.ResumeTiming();
    for (int i = 0; i < kSustainedLines; ++i) {
      logger->info("[{}:{}, {}] {}", __FILE__, __LINE__, "WriteLine", texts[i % texts.size()]);
    }
    // This and drop_all give up the local and the registry's references. Queued messages hold
    // their own, so the logger lives until its last line is written; by the end of shutdown the
    // file is closed and FolderBytes sees its full size.
    logger.reset();
    spdlog::drop_all();
    spdlog::shutdown();  // waits until the queue is written
    state.PauseTiming();
    on_disk = FolderBytes(dir, ".log");
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(kSustainedLines) * state.iterations());
  state.counters["bytes_on_disk"] = static_cast<double>(on_disk);
}

BENCHMARK_CAPTURE(BM_Call_Qlog, zlib, 0)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(BM_Call_Qlog, zstd, 1)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(BM_Floor, zlib, 0)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(BM_Floor, zstd, 1)->Arg(100)->Arg(1000);
BENCHMARK(BM_Call_Spdlog)->Arg(100)->Arg(1000);
// Wall time is used because background threads do part of the work, which the calling thread's CPU
// time would miss. The iteration count is fixed at 2, or 400,000 lines for each size.
BENCHMARK_CAPTURE(BM_Sustained_Qlog, zlib, 0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Sustained_Qlog, zstd, 1)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(BM_Sustained_Spdlog)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
