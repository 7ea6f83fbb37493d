// The file appender behind qlog_open: formats, compresses and encrypts lines into the open
// block of its buffer, and has a writer thread move finished blocks into dated log files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "log/comm/file_io.h"
#include "log/comm/mapped_file.h"
#include "log/comm/thread.h"
#include "log/log_buffer.h"
#include "log/qlog.h"

namespace kesk::qlog {

// Wall time and ticks of the appender; tests hand in a fake.
class AppenderClock {
 public:
  virtual ~AppenderClock() = default;
  virtual time_t Now() = 0;     // seconds since 1970
  virtual int64_t Ticks() = 0;  // milliseconds, only differences count
};

// The max alive duration for a pending lifetime: values of 86399 s or less keep 10 days.
int64_t EffectiveMaxAliveDuration(int32_t pending_seconds);

// Shared by Open and the maintenance tasks of every appender; taken before the file mutex.
std::mutex& FolderMutex();

class QloggerAppender {
 public:
  static constexpr size_t kBufferBlockLength = 153600;
  static constexpr int64_t kDefaultMaxAliveDuration = 864000;
  // The crash memory: the window of the open block; the flight area, where a finished block
  // waits until it is in a file, so the window can take new lines meanwhile; the record of
  // the file write under way (offset, length, path), so the next start can tell whether a
  // block left in flight reached its file; the journal of the window's append under way; the
  // count of asynchronous lines dropped since the last notice of them (little-endian 32
  // bits), so that a process ended while its buffer was full still leaves the count behind.
  static constexpr size_t kFlightOffset = kBufferBlockLength;
  static constexpr size_t kWriteRecordOffset = 2 * kBufferBlockLength;
  static constexpr size_t kWriteRecordPath = 1024;
  static constexpr size_t kAppendJournalOffset = kWriteRecordOffset + 16 + kWriteRecordPath;
  static constexpr size_t kDroppedLinesOffset =
      kAppendJournalOffset + LogBaseBuffer::kAppendJournalLength;
  static constexpr size_t kCrashMemorySize = kDroppedLinesOffset + 4;

  // `clock` (null: the system's) must outlive the appender; `delay_wait` is how the
  // maintenance threads wait their 120 s and 180 s (null: they sleep).
  QloggerAppender(uint64_t max_file_size, int64_t max_alive_duration,
                  AppenderClock* clock = nullptr, comm::Thread::DelayWait delay_wait = nullptr);
  // Waits for the maintenance threads; the process-wide appender is never destroyed.
  ~QloggerAppender();
  QloggerAppender(const QloggerAppender&) = delete;
  QloggerAppender& operator=(const QloggerAppender&) = delete;

  void Open(const LogConfig& config);
  void Close();
  // The appender function's work; never fails its caller.
  void Write(const LogEntryInfo* info, const char* text);
  // Wakes the writer loop.
  void Notify();
  void SetMaxFileSize(uint64_t bytes);
  void SetMaxAliveDuration(int64_t seconds);

  // Notes of the appender go straight into the day's file as synchronous blocks.
  void WriteNoteToFile(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The log files (called with the file mutex held, except the two tasks).
  // True when the block reached a file. `flight` marks the block of the flight area, which
  // is released once it is in the file.
  bool PutBlockToFile(const void* data, size_t len, bool move_file, bool flight = false);
  // Opening a file for the first time, a torn last block is cut back, with a note.
  bool OpenDayFile(const std::string& folder);
  void CloseDayFile();
  // Appends one block; a failed write is cut back and followed by an error block, itself
  // cut back when it does not fit either.
  bool WriteBlock(const void* data, size_t len, comm::LogFile* file, bool flight = false);
  std::string BuildFilePath(time_t t, const std::string& folder, const std::string& prefix,
                            const std::string& ext);
  std::string BuildDatedPrefix(time_t t, const std::string& prefix) const;
  int32_t NextFileIndex(const std::string& dated, const std::string& ext);
  void ListFilesByPrefix(const std::string& folder, const std::string& dated,
                         const std::string& ext, std::vector<std::string>& list);
  bool ShouldUseCache();
  bool AppendFileTo(const std::string& src, const std::string& dst);
  void DeleteExpiredFiles(const std::string& folder);
  void MoveCachedFiles(const std::string& src, const std::string& dst, const std::string& prefix);

  // Stores the mode and wakes the writer; asynchronous mode starts the writer thread. Called
  // with the file mutex held.
  void SetMode(int32_t mode);

  std::string MarkText();
  bool UsesMmap() const { return mapping_.is_open(); }
  int64_t max_alive_duration() const { return max_alive_duration_; }
  uint64_t max_file_size() const { return max_file_size_; }
  std::mutex& file_mutex() { return file_mutex_; }

 private:
  // Marks the calling thread as working on the files for its lifetime.
  class FileWork {
   public:
    FileWork();
    ~FileWork();

   private:
    bool outer_;
  };

  void WriterLoop();
  void WriteLineSync(const LogEntryInfo* info, const char* text);
  void WriteLineAsync(const LogEntryInfo* info, const char* text);
  // A synchronous block of `text` in `out`; false when there is no buffer.
  bool MakeNoteBlock(const char* text, size_t len, comm::AutoBuffer& out);
  // The flight area: a finished block there, and its length (0 for none).
  uint8_t* Flight() const { return crash_ + kFlightOffset; }
  size_t FlightLength() const;
  // Moves the finished block of the window into the flight area, then empties the window;
  // false when there was none. Called with the buffer mutex held and the flight area free.
  bool TakeIntoFlight();
  // Writes the flight block; true when the flight area is free afterwards.
  bool PutFlight(bool move_file);
  // The flight block, then the window's block, into files; true when nothing is left. A
  // notice of dropped lines goes into this run's window on the way (`own_window`; a
  // salvaged window belongs to another key).
  bool DrainBlocks(bool move_file, bool own_window = true);
  // Asynchronous lines that found no room, counted in the crash memory until one notice of
  // them is in the window. Called with the buffer mutex held.
  uint32_t DroppedLines() const;
  void SetDroppedLines(uint32_t count);
  // Appends the notice of the dropped lines to the window when it has room; true when none
  // is pending afterwards.
  bool WriteDroppedNotice();
  void RecordWrite(int64_t pos, size_t len);
  void ReleaseFlight();
  // Whether the flight block left by an earlier process is already in its file.
  bool FlightAlreadyWritten();
  // Whether the window's block is the one in flight (a process ended between the two).
  bool WindowIsInFlight();
  void CutTornTail();
  void ReportToConsole(const char* text);
  void ReportFileSystemError(const char* what, const std::string& error);
  time_t Now();
  int64_t Ticks();

  LogConfig config_;
  AppenderClock* clock_;
  comm::Thread::DelayWait delay_wait_;

  std::mutex buffer_mutex_;
  std::unique_ptr<LogBaseBuffer> buffer_;
  comm::MappedFile mapping_;
  std::vector<uint8_t> heap_window_;
  uint8_t* crash_ = nullptr;  // the mapping, or heap_window_ when the file cannot be mapped

  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool wake_pending_ = false;
  std::atomic<bool> closed_{true};
  std::atomic<int32_t> mode_{0};
  comm::Thread writer_;
  std::vector<std::unique_ptr<comm::Thread>> maintenance_;

  std::mutex file_mutex_;
  std::unique_ptr<comm::LogFile> file_;
  std::string file_path_;          // of the open file
  std::string tail_checked_path_;  // the last file whose tail was checked
  time_t file_open_time_ = 0;
  time_t last_open_time_ = 0;
  int64_t last_open_tick_ = 0;
  std::string last_file_path_;
  uint64_t max_file_size_;
  int64_t max_alive_duration_;
};

}  // namespace kesk::qlog
