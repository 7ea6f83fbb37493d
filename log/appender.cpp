#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "log/comm/file_system.h"
#include "log/comm/ptr_buffer.h"
#include "log/comm/tick.h"
#include "log/detail/appender.h"
#include "log/detail/le32.h"
#include "log/detail/write_steps.h"
#include "log/formatter.h"
#include "log/log_zlib_buffer.h"
#include "log/log_zstd_buffer.h"

namespace kesk::qlog {
namespace {

constexpr size_t kLineBufferSize = 16384;
constexpr size_t kAsyncOverflow = QloggerAppender::kBufferBlockLength * 4 / 5;
constexpr size_t kAsyncWakeUp = QloggerAppender::kBufferBlockLength / 3;
constexpr auto kWriterIdleWait = std::chrono::seconds(900);
constexpr int64_t kDeleteDelayMs = 120000;
constexpr int64_t kMoveDelayMs = 180000;

// Lines written from inside the appender's own work on this thread.
thread_local uint32_t t_write_depth = 0;
thread_local std::string t_pending_notice;
// Set while this thread works on the files with the file mutex held: a line logged from
// there may go to the buffer, but a note or a synchronous line would take the mutex again.
thread_local bool t_in_file_work = false;

std::atomic<WriteStepHook> g_write_step_hook{nullptr};

constexpr size_t kSeqOffset = 1;
constexpr size_t kKeyOffset = 9;
constexpr size_t kKeyLength = 64;

class SystemClock : public AppenderClock {
 public:
  time_t Now() override { return time(nullptr); }
  int64_t Ticks() override { return comm::tick_value(); }
};

SystemClock g_system_clock;

}  // namespace

void SetWriteStepHook(WriteStepHook hook) { g_write_step_hook = hook; }

void RunWriteStepHook(WriteStep step, const std::string& path, const void* data, size_t len) {
  if (WriteStepHook hook = g_write_step_hook.load()) hook(step, path, data, len);
}

QloggerAppender::FileWork::FileWork() : outer_(!t_in_file_work) { t_in_file_work = true; }

QloggerAppender::FileWork::~FileWork() {
  if (outer_) t_in_file_work = false;
}

QloggerAppender::QloggerAppender(uint64_t max_file_size, int64_t max_alive_duration,
                                 AppenderClock* clock, comm::Thread::DelayWait delay_wait)
    : clock_(clock != nullptr ? clock : &g_system_clock),
      delay_wait_(std::move(delay_wait)),
      writer_([this] { WriterLoop(); }),
      max_file_size_(max_file_size),
      max_alive_duration_(max_alive_duration) {}

QloggerAppender::~QloggerAppender() {
  Close();
  for (auto& task : maintenance_) task->Join();
}

time_t QloggerAppender::Now() { return clock_->Now(); }

int64_t QloggerAppender::Ticks() { return clock_->Ticks(); }

void QloggerAppender::SetMaxFileSize(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(file_mutex_);
  max_file_size_ = bytes;
}

void QloggerAppender::SetMaxAliveDuration(int64_t seconds) {
  std::lock_guard<std::mutex> lock(file_mutex_);
  max_alive_duration_ = seconds;
}

std::string QloggerAppender::MarkText() {
  const time_t now = Now();
  tm local{};
  localtime_r(&now, &local);
  char date[64];
  strftime(date, sizeof(date), "%Y-%m-%d %z %H:%M:%S", &local);
  char text[128];
  snprintf(text, sizeof(text), "[%lld,%lld][%s]", static_cast<long long>(logger_pid()),
           static_cast<long long>(logger_tid()), date);
  return text;
}

void QloggerAppender::Open(const LogConfig& config) {
  // Paths are UTF-8 throughout: the file seams convert them for the system.
  config_ = config;
  {
    std::lock_guard<std::mutex> folder_lock(FolderMutex());
    auto start = [this](int64_t delay, std::function<void()> task) {
      maintenance_.push_back(std::make_unique<comm::Thread>(std::move(task), false, delay_wait_));
      maintenance_.back()->StartDelayed(delay);
    };
    if (!config_.cachedir.empty()) {
      std::string error;
      if (!comm::CreateDirectories(config_.cachedir, &error)) {
        ReportFileSystemError("create_directories", error);
      }
      const std::string cachedir = config_.cachedir;
      start(kDeleteDelayMs, [this, cachedir] { DeleteExpiredFiles(cachedir); });
      const std::string logdir = config_.logdir, prefix = config_.nameprefix;
      start(kMoveDelayMs,
            [this, cachedir, logdir, prefix] { MoveCachedFiles(cachedir, logdir, prefix); });
    }
    const std::string logdir = config_.logdir;
    start(kDeleteDelayMs, [this, logdir] { DeleteExpiredFiles(logdir); });
    std::string error;
    if (!comm::CreateDirectories(config_.logdir, &error)) {
      ReportFileSystemError("create_directories", error);
    }
  }
  const int64_t mmap_start = Ticks();
  char mmap_path[512];
  snprintf(mmap_path, sizeof(mmap_path), "%s/%s.mmap3",
           (config_.cachedir.empty() ? config_.logdir : config_.cachedir).c_str(),
           config_.nameprefix.c_str());

  uint32_t dropped = 0;
  bool salvaging = false;
  {
    std::lock_guard<std::mutex> lock(buffer_mutex_);
    if (OpenMmapFile(mmap_path, kCrashMemorySize, mapping_)) {
      crash_ = mapping_.data();
    } else {
      heap_window_.assign(kCrashMemorySize, 0);
      crash_ = heap_window_.data();
    }
    uint8_t* journal = crash_ + kAppendJournalOffset;
    LogBaseBuffer::RepairTornAppend(crash_, kBufferBlockLength, journal);
    if (config_.compress_mode == 1) {
      buffer_ = std::make_unique<LogZstdBuffer>(crash_, kBufferBlockLength, true,
                                                config_.pubkey.c_str(), config_.compress_level);
    } else {
      buffer_ =
          std::make_unique<LogZlibBuffer>(crash_, kBufferBlockLength, true, config_.pubkey.c_str());
    }
    buffer_->SetAppendJournal(journal);
    dropped = buffer_->DroppedSalvageLength();
    // An earlier process may have ended anywhere between taking a block and writing it:
    // each line is salvaged from exactly one place.
    if (FlightLength() != 0 && FlightAlreadyWritten()) ReleaseFlight();
    if (FlightLength() != 0 && WindowIsInFlight()) buffer_->Clear();
    salvaging = FlightLength() != 0 || buffer_->GetData().Length() != 0;
  }
  const std::string mark = MarkText();
  if (salvaging) {
    WriteNoteToFile("~~~~~ begin of mmap ~~~~~\n");
    bool kept = DrainBlocks(false, false);
    if (!kept) {
      // New lines must not be appended to a salvaged block: it belongs to another key.
      std::lock_guard<std::mutex> lock(buffer_mutex_);
      kept = buffer_->GetData().Length() == 0;
      buffer_->Clear();
    }
    WriteNoteToFile("~~~~~ end of mmap ~~~~~%s\n", mark.c_str());
    if (!kept) WriteNoteToFile("~~~~~ mmap block dropped, the file could not take it ~~~~~\n");
  }
  if (dropped != 0) {
    WriteNoteToFile("~~~~~ mmap block dropped, payload length:%u beyond the buffer ~~~~~%s\n",
                    dropped, mark.c_str());
  }
  {
    // Lines an earlier process dropped and had not noted yet: noted in the first block of
    // this run.
    std::lock_guard<std::mutex> lock(buffer_mutex_);
    WriteDroppedNotice();
  }
  {
    std::lock_guard<std::mutex> lock(file_mutex_);
    closed_ = false;
    SetMode(config_.mode);
  }
  char line[512];
  snprintf(line, sizeof(line), "^^^^^^^^^^" __DATE__ "^^^" __TIME__ "^^^^^^^^^^%s", mark.c_str());
  Write(nullptr, line);
  snprintf(line, sizeof(line), "get mmap time: %lld", static_cast<long long>(Ticks() - mmap_start));
  Write(nullptr, line);
  for (const char* key :
       {"source url:", "source path:", "revision:", "build time:", "build job:"}) {
    Write(nullptr, key);
  }
  snprintf(line, sizeof(line), "log appender mode:%d, use mmap:%d", config_.mode,
           UsesMmap() ? 1 : 0);
  Write(nullptr, line);
  auto space_line = [&](const char* what, const std::string& folder) {
    comm::SpaceInfo space;
    std::string error;
    if (!comm::GetSpaceInfo(folder, &space, &error)) ReportFileSystemError("space", error);
    snprintf(line, sizeof(line), "%s space info, capacity:%lld free:%lld available:%lld", what,
             static_cast<long long>(space.capacity), static_cast<long long>(space.free),
             static_cast<long long>(space.available));
    Write(nullptr, line);
  };
  if (!config_.cachedir.empty()) space_line("cache dir", config_.cachedir);
  space_line("log dir", config_.logdir);
}

void QloggerAppender::SetMode(int32_t mode) {
  mode_ = mode;
  Notify();
  if (mode == 0 && !writer_.IsRunning()) writer_.Start();
}

void QloggerAppender::Notify() {
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    wake_pending_ = true;
  }
  wake_.notify_all();
}

void QloggerAppender::Write(const LogEntryInfo* info, const char* text) {
  if (closed_) return;
  const int saved_errno = errno;
  ++t_write_depth;
  // A synchronous line from inside the file work (a note's, say) counts as nested: it would
  // take the file mutex again.
  const uint32_t depth = t_write_depth == 1 && t_in_file_work && mode_ == 1 ? 2 : t_write_depth;
  if (depth == 1) {
    if (!t_pending_notice.empty() && !t_in_file_work) {
      const std::string notice = std::move(t_pending_notice);
      t_pending_notice.clear();
      WriteNoteToFile("%s", notice.c_str());
    }
    if (mode_ == 1) {
      WriteLineSync(info, text);
    } else {
      WriteLineAsync(info, text);
    }
  } else if (depth <= 10) {
    // A line from inside the logger's own work: written as one notice before the thread's
    // next line, never recursively.
    LogEntryInfo copy = info != nullptr ? *info : LogEntryInfo{};
    copy.level = Fatal;
    char body[128];
    snprintf(body, sizeof(body), "ERROR!!! qlogger_appender Recursive calls!!!, count:%u", depth);
    // Room enough that the formatter's size check passes.
    std::vector<char> memory(8192);
    comm::PtrBuffer out(memory.data(), 0, memory.size());
    log_format_line(&copy, body, out);
    t_pending_notice.assign(memory.data(), out.Length());
  }
  --t_write_depth;
  errno = saved_errno;
}

void QloggerAppender::WriteLineAsync(const LogEntryInfo* info, const char* text) {
  char line[kLineBufferSize];
  comm::PtrBuffer out(line, 0, sizeof(line));
  log_format_line(info, text, out);
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(buffer_mutex_);
    if (!buffer_) return;
    const size_t used = buffer_->GetData().Length();
    const void* data = line;
    size_t len = out.Length();
    char overflow[128];
    if (used >= kAsyncOverflow) {
      len = static_cast<size_t>(
          snprintf(overflow, sizeof(overflow),
                   "[F][ sg_buffer_async.Length() >= BUFFER_BLOCK_LENTH*4/5, len: %d\n",
                   static_cast<int>(used)));
      data = overflow;
    }
    // Lines that found no room before this one are noted first, once there is room again.
    if (used < kAsyncOverflow) WriteDroppedNotice();
    const bool ok = buffer_->Write(data, len);
    if (!ok && DroppedLines() < UINT32_MAX) SetDroppedLines(DroppedLines() + 1);
    wake = buffer_->GetData().Length() >= kAsyncWakeUp ||
           (info != nullptr && info->level == Fatal) || !ok;
  }
  if (wake) Notify();
}

uint32_t QloggerAppender::DroppedLines() const {
  return crash_ != nullptr ? detail::LoadLe32(crash_ + kDroppedLinesOffset) : 0;
}

void QloggerAppender::SetDroppedLines(uint32_t count) {
  if (crash_ != nullptr) detail::StoreLe32(crash_ + kDroppedLinesOffset, count);
}

bool QloggerAppender::WriteDroppedNotice() {
  const uint32_t dropped = DroppedLines();
  if (dropped == 0) return true;
  if (!buffer_) return false;
  char notice[128];
  const int len =
      snprintf(notice, sizeof(notice), "[F][ sg_buffer_async full, lines dropped: %u\n", dropped);
  // The count goes only once the notice is in: a process ended between the two notes the
  // lines twice rather than never.
  if (!buffer_->Write(notice, static_cast<size_t>(len))) return false;
  SetDroppedLines(0);
  return true;
}

void QloggerAppender::WriteLineSync(const LogEntryInfo* info, const char* text) {
  char line[kLineBufferSize];
  comm::PtrBuffer out(line, 0, sizeof(line));
  log_format_line(info, text, out);
  comm::AutoBuffer block(128);
  if (!MakeNoteBlock(line, out.Length(), block)) return;
  PutBlockToFile(block.Ptr(), block.Length(), false);
}

bool QloggerAppender::MakeNoteBlock(const char* text, size_t len, comm::AutoBuffer& out) {
  std::lock_guard<std::mutex> lock(buffer_mutex_);
  return buffer_ && buffer_->Write(text, len, out);
}

void QloggerAppender::WriteNoteToFile(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (n <= 0) return;
  comm::AutoBuffer block(128);
  if (!MakeNoteBlock(text, std::min(static_cast<size_t>(n), sizeof(text) - 1), block)) return;
  PutBlockToFile(block.Ptr(), block.Length(), false);
}

size_t QloggerAppender::FlightLength() const {
  if (crash_ == nullptr) return 0;
  const uint8_t* flight = Flight();
  const uint32_t payload = LogCrypt::PayloadLength(flight, kBufferBlockLength);
  const uint64_t length = LogCrypt::kHeaderLength + uint64_t{payload} + LogCrypt::kEndMagicLength;
  if (payload == 0 || length > kBufferBlockLength) return 0;
  return static_cast<size_t>(length);
}

bool QloggerAppender::TakeIntoFlight() {
  const size_t length = buffer_->Finish();
  if (length == 0) {
    buffer_->Clear();
    return false;
  }
  const uint8_t* window = buffer_->GetData().Ptr();
  uint8_t* flight = Flight();
  // The start magic last: a flight area caught half-copied holds no block.
  memcpy(flight + 1, window + 1, length - 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  flight[0] = window[0];
  std::atomic_signal_fence(std::memory_order_seq_cst);
  RunWriteStepHook(WriteStep::kTaken);
  buffer_->Clear();
  RunWriteStepHook(WriteStep::kWindowCleared);
  return true;
}

bool QloggerAppender::PutFlight(bool move_file) {
  const size_t length = FlightLength();
  if (length == 0) return true;
  PutBlockToFile(Flight(), length, move_file, true);
  return FlightLength() == 0;
}

bool QloggerAppender::DrainBlocks(bool move_file, bool own_window) {
  if (!PutFlight(move_file)) return false;
  // A second pass when the window was too full for the notice of its dropped lines: the
  // window is emptier once its block is out.
  for (int pass = 0; pass < 2; ++pass) {
    {
      std::lock_guard<std::mutex> lock(buffer_mutex_);
      if (!buffer_) return true;
      const bool noted = !own_window || WriteDroppedNotice();
      if (!TakeIntoFlight()) return true;
      if (noted) pass = 1;
    }
    if (!PutFlight(move_file)) return false;
  }
  return true;
}

void QloggerAppender::RecordWrite(int64_t pos, size_t len) {
  uint8_t* record = crash_ + kWriteRecordOffset;
  const uint64_t length = len;
  memcpy(record, &pos, 8);
  memcpy(record + 8, &length, 8);
  const size_t n = std::min(file_path_.size(), kWriteRecordPath - 1);
  memcpy(record + 16, file_path_.data(), n);
  record[16 + n] = 0;
}

void QloggerAppender::ReleaseFlight() {
  Flight()[0] = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool QloggerAppender::FlightAlreadyWritten() {
  const uint8_t* record = crash_ + kWriteRecordOffset;
  int64_t pos = 0;
  uint64_t length = 0;
  memcpy(&pos, record, 8);
  memcpy(&length, record + 8, 8);
  const size_t flight_length = FlightLength();
  if (pos < 0 || length != flight_length) return false;
  const char* path = reinterpret_cast<const char*>(record + 16);
  auto file = comm::OpenLogFile(std::string(path, strnlen(path, kWriteRecordPath)),
                                comm::FileMode::kRead, nullptr);
  if (!file || !file->Seek(pos)) return false;
  std::vector<uint8_t> bytes(flight_length);
  size_t have = 0;
  while (have < bytes.size()) {
    const size_t n = file->Read(bytes.data() + have, bytes.size() - have);
    if (n == 0) return false;
    have += n;
  }
  return memcmp(bytes.data(), Flight(), flight_length) == 0;
}

bool QloggerAppender::WindowIsInFlight() {
  const uint8_t* window = buffer_->GetData().Ptr();
  const uint8_t* flight = Flight();
  if (buffer_->GetData().Length() == 0 || window[0] != flight[0]) return false;
  // A sequence number and a client key of this run's own name one block.
  return memcmp(window + kSeqOffset, flight + kSeqOffset, 2) == 0 &&
         memcmp(window + kKeyOffset, flight + kKeyOffset, kKeyLength) == 0 &&
         detail::LoadLe32(window + 5) <= detail::LoadLe32(flight + 5);
}

void QloggerAppender::WriterLoop() {
  while (true) {
    {
      std::lock_guard<std::mutex> lock(wake_mutex_);
      wake_pending_ = false;
    }
    {
      std::lock_guard<std::mutex> lock(buffer_mutex_);
      if (!buffer_) return;
    }
    // A block the file did not take stays in flight and is tried again on the next pass.
    DrainBlocks(true);
    std::unique_lock<std::mutex> lock(wake_mutex_);
    if (closed_) return;
    // A wake-up that came while the block was written is kept, so none is lost.
    wake_.wait_for(lock, kWriterIdleWait, [this] { return wake_pending_ || closed_.load(); });
  }
}

void QloggerAppender::Close() {
  if (closed_) return;
  const std::string line = "$$$$$$$$$$" __DATE__ "$$$" __TIME__ "$$$$$$$$$$" + MarkText() + "\n";
  Write(nullptr, line.c_str());
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    closed_ = true;
  }
  wake_.notify_all();
  writer_.Join();
  // Whatever the writer's last pass missed, the close line among it.
  const bool drained = DrainBlocks(true);
  {
    std::lock_guard<std::mutex> lock(buffer_mutex_);
    if (mapping_.is_open()) {
      // The next start finds nothing to salvage, unless a file refused a block: that one
      // waits in the crash buffer for the next start.
      if (drained) memset(mapping_.data(), 0, kCrashMemorySize);
      CloseMmapFile(mapping_);
    } else {
      heap_window_.clear();
      heap_window_.shrink_to_fit();
    }
    crash_ = nullptr;
    buffer_.reset();
  }
  std::lock_guard<std::mutex> lock(file_mutex_);
  CloseDayFile();
}

}  // namespace kesk::qlog
