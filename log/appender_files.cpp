/*
 * Appends finished log blocks to day files in the log folder or a cache folder, adding a number to
 * the name once a size limit is passed. PutBlockToFile holds the file mutex, picks the folder, has
 * OpenDayFile work out the path and open it, and hands the block to WriteBlock. The first opening
 * of a file also cuts an incomplete tail. MoveCachedFiles appends cached files to their namesakes
 * in another folder, and DeleteExpiredFiles removes old entries. Both hold the folder mutex, and
 * where both mutexes are needed the folder mutex is taken first.
 */
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "log/comm/file_system.h"
#include "log/comm/strutil.h"
#include "log/detail/appender.h"
#include "log/detail/write_steps.h"
#include "log/log_file_tail.h"
#include "log/formatter.h"
#include "log/qlogger.h"

namespace kesk::qlog {
namespace {

constexpr const char* kExtension = "qlog";
constexpr int64_t kClockJumpSeconds = 300;
constexpr uint64_t kCacheMinimumAvailable = 1073741824;
constexpr size_t kCopyPiece = 4096;

tm LocalTime(time_t t) {
  tm local{};
  localtime_r(&t, &local);
  return local;
}

std::string FormatTime(time_t t) {
  const tm local = LocalTime(t);
  char text[64];
  strftime(text, sizeof(text), "%Y-%m-%d %z %H:%M:%S", &local);
  return text;
}

// Compares local calendar dates, not a span of 24 hours: 23:59 and 00:01 two minutes later are
// different days, which makes OpenDayFile change files at local midnight.
bool SameDay(time_t a, time_t b) {
  const tm x = LocalTime(a), y = LocalTime(b);
  return x.tm_year == y.tm_year && x.tm_mon == y.tm_mon && x.tm_mday == y.tm_mday;
}

// Guards the recursive removal in DeleteExpiredFiles: a directory qualifies only with exactly
// eight ASCII digits as its name. Whether they form a real date is not checked.
bool IsDatedFolderName(const std::string& name) {
  return name.size() == 8 &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// A function-local static, so it is built on first use, thread-safely, and shared by every
// appender rather than owned by one.
std::mutex& FolderMutex() {
  static std::mutex mutex;
  return mutex;
}

void QloggerAppender::ReportToConsole(const char* text) {
  LogEntryInfo info{};
  info.level = Error;
  log_format_console_line(&info, text);
}

void QloggerAppender::ReportFileSystemError(const char* what, const std::string& error) {
  if (!logger_is_enabled_for(Fatal)) return;
  const std::string text = std::string(what) + ": " + error;
  const TypeSafeFormatArg arg(text.c_str());
  QLogger logger(Fatal, "kesk::comm", __FILE__, __PRETTY_FUNCTION__, __LINE__, false, nullptr);
  logger.DoTypeSafeFormat("file system error:%_", {&arg});
}

// The result tells whether the block was written; a failed move from cache to log folder does not
// change it. With a cache folder set, the cache is written first if ShouldUseCache agrees or the
// current cache file already exists. Otherwise the log folder comes first and the cache is the
// fallback.
bool QloggerAppender::PutBlockToFile(const void* data, size_t len, bool move_file, bool flight) {
  if (data == nullptr || len == 0 || config_.logdir.empty()) return false;
  std::lock_guard<std::mutex> lock(file_mutex_);
  const FileWork file_work;
  // In mode 0 the file is closed after each block. In other modes it stays open, and OpenDayFile
  // reuses it for the next block.
  const bool async = mode_ == 0;
  bool written = false;
  if (config_.cachedir.empty()) {
    if (OpenDayFile(config_.logdir)) written = WriteBlock(data, len, file_.get(), flight);
    if (async) CloseDayFile();
    return written;
  }
  const std::string cache_path =
      BuildFilePath(Now(), config_.cachedir, config_.nameprefix, kExtension);
  const bool use_cache = ShouldUseCache();
  // An existing cache file keeps receiving blocks even when the cache is no longer wanted, so its
  // content stays together until it can be appended to the log file.
  if (use_cache || comm::PathExists(cache_path)) {
    if (OpenDayFile(config_.cachedir)) written = WriteBlock(data, len, file_.get(), flight);
    if (async) CloseDayFile();
    if (!use_cache && move_file) {
      const std::string log_path =
          BuildFilePath(Now(), config_.logdir, config_.nameprefix, kExtension);
      if (AppendFileTo(cache_path, log_path)) {
        // In the modes that keep the file open it has to be closed before the removal. Otherwise
        // later blocks would go to a file that no longer has a name.
        if (!async) CloseDayFile();
        std::string error;
        if (!comm::RemoveFile(cache_path, &error)) ReportFileSystemError("remove", error);
      }
    }
    return written;
  }
  if (OpenDayFile(config_.logdir)) written = WriteBlock(data, len, file_.get(), flight);
  if (async) CloseDayFile();
  if (written) return true;
  // OpenDayFile returns early while a file is open, so the log file must be closed before the
  // cache folder can be tried.
  if (!async) CloseDayFile();
  if (OpenDayFile(config_.cachedir)) written = WriteBlock(data, len, file_.get(), flight);
  if (async) CloseDayFile();
  return written;
}

// Returns whether file_ is open for writing. A file that is already open is kept until the local
// day changes, whatever folder is passed, so a new size index takes effect only at the next
// opening.
bool QloggerAppender::OpenDayFile(const std::string& folder) {
  if (config_.logdir.empty()) return false;
  const time_t now = Now();
  if (file_) {
    if (SameDay(file_open_time_, now)) return true;
    CloseDayFile();
  }
  const int64_t tick = Ticks();
  file_open_time_ = now;
  const std::string path = BuildFilePath(now, folder, config_.nameprefix, kExtension);
  char report[2048];
  if (now < last_open_time_) {
    // The clock went back: stay with the last file.
    int error = 0;
    file_ = comm::OpenLogFile(last_file_path_, comm::FileMode::kAppend, &error);
    if (!file_) {
      snprintf(report, sizeof(report), "open file error:%d %s, path:%s", error,
               comm::ErrorText(error).c_str(), last_file_path_.c_str());
      ReportToConsole(report);
      return false;
    }
    // The last_open_ fields keep their values on this path, so every further opening stays with
    // the last file until the clock has caught up with last_open_time_.
    file_path_ = last_file_path_;
    CutTornTail();
    return true;
  }
  int error = 0;
  file_ = comm::OpenLogFile(path, comm::FileMode::kAppend, &error);
  if (!file_) {
    snprintf(report, sizeof(report), "open file error:%d %s, path:%s", error,
             comm::ErrorText(error).c_str(), path.c_str());
    ReportToConsole(report);
  } else {
    file_path_ = path;
    CutTornTail();
  }
  if (file_ && last_open_time_ != 0) {
    // Sets the progress of the wall clock against that of the tick counter since the last opening.
    // If the clock moved 4000 seconds and the ticks 3600000, then 4000 - 3600 = 400 is above 300
    // and a note goes into the file. Ordinary idle time moves both and gives about 0.
    const int64_t time_diff = static_cast<int64_t>(now - last_open_time_);
    const int64_t tick_diff = tick - last_open_tick_;
    if (time_diff - tick_diff / 1000 > kClockJumpSeconds) {
      char note[2048];
      const int n = snprintf(note, sizeof(note),
                             "[F][ last log file:%s from %s to %s, time_diff:%ld, tick_diff:%lld\n",
                             last_file_path_.c_str(), FormatTime(last_open_time_).c_str(),
                             FormatTime(now).c_str(), static_cast<long>(time_diff),
                             static_cast<long long>(tick_diff));
      comm::AutoBuffer block(128);
      // snprintf returns the length the whole text would have had, so for a cut note the count is
      // limited to the 2047 characters the array really holds.
      if (n > 0 && MakeNoteBlock(note, std::min(static_cast<size_t>(n), sizeof(note) - 1), block)) {
        WriteBlock(block.Ptr(), block.Length(), file_.get());
      }
    }
  }
  last_file_path_ = path.substr(0, 1023);
  last_open_tick_ = tick;
  last_open_time_ = now;
  return file_ != nullptr;
}

// Cuts off what TornTailStart rejects at the end of the file, so that new blocks do not follow a
// broken one. An offset at or past the size means there is nothing to cut. After a cut, a note
// with the old and new size is appended through WriteBlock.
void QloggerAppender::CutTornTail() {
  // Once per file and process: later blocks of this process are cut back on failure.
  if (file_path_ == tail_checked_path_) return;
  tail_checked_path_ = file_path_;
  if (!file_->SeekEnd()) return;
  const int64_t size = file_->Tell();
  if (size <= 0) return;
  const int64_t end = TornTailStart(*file_, size);
  // WriteBlock takes Tell() as the start of its block, so the position must be back at the end
  // even when nothing is cut.
  file_->SeekEnd();
  if (end >= size || !file_->Truncate(end) || !file_->SeekEnd()) return;
  char note[1400];
  const int n =
      snprintf(note, sizeof(note), "~~~~~ torn tail cut back, path:%s size:%lld to %lld ~~~~~\n",
               file_path_.c_str(), static_cast<long long>(size), static_cast<long long>(end));
  comm::AutoBuffer block(128);
  if (n > 0 && MakeNoteBlock(note, std::min(static_cast<size_t>(n), sizeof(note) - 1), block)) {
    WriteBlock(block.Ptr(), block.Length(), file_.get());
  }
}

// The last_ fields are left alone on purpose: OpenDayFile compares them with the clock after the
// file has been closed.
void QloggerAppender::CloseDayFile() {
  file_.reset();
  file_path_.clear();
  file_open_time_ = 0;
}

// Takes the position before writing as the length to return to on failure. If a block of 300 bytes
// starts at 5000 and the write stops after 120, the file is cut from 5120 back to 5000.
bool QloggerAppender::WriteBlock(const void* data, size_t len, comm::LogFile* file, bool flight) {
  if (file == nullptr) return false;
  const int64_t pos = file->Tell();
  // Past a signed 32-bit offset the position counts as unreadable.
  if (pos < 0 || pos > INT32_MAX) return false;
  // The record must exist before the first byte is written. It is released only after a successful
  // write, so a failed one leaves it in place.
  if (flight) RecordWrite(pos, len);
  RunWriteStepHook(WriteStep::kBeforeWrite, file_path_, data, len);
  if (file->Write(data, len)) {
    RunWriteStepHook(WriteStep::kWritten, file_path_, data, len);
    if (flight) {
      ReleaseFlight();
      RunWriteStepHook(WriteStep::kFlightDone);
    }
    return true;
  }
  char text[64];
  snprintf(text, sizeof(text), "write file error:%d", file->Error());
  ReportToConsole(text);
  // Never leave a partial block: cut back, then record the failure, which a full disk may
  // refuse as well.
  file->Truncate(pos);
  file->SeekEnd();
  const int n = snprintf(text, sizeof(text), "\nwrite file error:%d\n", file->Error());
  comm::AutoBuffer block(128);
  if (MakeNoteBlock(text, static_cast<size_t>(n), block) &&
      !file->Write(block.Ptr(), block.Length())) {
    // The failure note follows the same rule as the block: if it cannot be written whole, it is
    // cut away too.
    file->Truncate(pos);
    file->SeekEnd();
  }
  return false;
}

std::string QloggerAppender::BuildDatedPrefix(time_t t, const std::string& prefix) const {
  const tm local = LocalTime(t);
  char date[32];
  // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 is printed as "03". The zero
  // padding keeps month and day at two digits each, which IsDatedFolderName and prefix matching by
  // day can rely on.
  snprintf(date, sizeof(date), "_%d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday);
  return prefix + date;
}

// With a size limit the path depends on the files present and their sizes, so the same arguments
// can give another path later. Index 0 adds nothing to the name, while index 2 adds "_2" before
// the extension.
std::string QloggerAppender::BuildFilePath(time_t t, const std::string& folder,
                                           const std::string& prefix, const std::string& ext) {
  const std::string dated = BuildDatedPrefix(t, prefix);
  const int32_t index = max_file_size_ > 0 ? NextFileIndex(dated, ext) : 0;
  std::string path = folder + "/" + dated;
  if (index > 0) path.append("_").append(std::to_string(index));
  path.append(".").append(ext);
  return path.substr(0, 1023);
}

// Finds the highest index of the day across both folders and moves one further once that file is
// over the limit, counting its parts in log and cache folder together. With a limit of 1000, index
// 3 with 700 bytes logged and 400 cached makes 1100 and gives 4; a total of exactly 1000 stays at
// 3.
int32_t QloggerAppender::NextFileIndex(const std::string& dated, const std::string& ext) {
  std::vector<std::string> names;
  ListFilesByPrefix(config_.logdir, dated, ext, names);
  if (!config_.cachedir.empty()) ListFilesByPrefix(config_.cachedir, dated, ext, names);
  if (names.empty()) return 0;
  // Longer names first, so "_10" ranks above "_9".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a > b;
  });
  const std::string& name = names.front();
  int32_t index = 0;
  const size_t dot = name.rfind(std::string(".").append(ext));
  // A day's first file has nothing between prefix and extension and keeps index 0. In later ones
  // the middle part, such as "_12", loses its underscore and is read as 12.
  if (dot != std::string::npos && dot > dated.size()) {
    std::string middle = name.substr(dated.size(), dot - dated.size());
    if (!middle.empty() && middle[0] == '_') middle.erase(0, 1);
    index = static_cast<int32_t>(strtol(middle.c_str(), nullptr, 10));
  }
  int64_t total = 0;
  // Only positive sizes are added, so a negative result cannot lower the total, which is compared
  // as unsigned below.
  const int64_t in_logdir = comm::FileSize(config_.logdir + "/" + name);
  if (in_logdir > 0) total += in_logdir;
  if (!config_.cachedir.empty()) {
    const int64_t in_cache = comm::FileSize(config_.cachedir + "/" + name);
    if (in_cache > 0) total += in_cache;
  }
  return index + (static_cast<uint64_t>(total) > max_file_size_ ? 1 : 0);
}

// Adds to the list without clearing it, which lets NextFileIndex merge two folders. A name found
// in both appears twice, which does no harm there because only the first name after sorting is
// used.
void QloggerAppender::ListFilesByPrefix(const std::string& folder, const std::string& dated,
                                        const std::string& ext, std::vector<std::string>& list) {
  if (!comm::IsDirectory(folder)) return;
  std::vector<comm::DirEntry> entries;
  std::string error;
  if (!comm::ListDirectory(folder, &entries, &error)) ReportFileSystemError("list", error);
  for (const auto& entry : entries) {
    if (entry.is_regular && comm::starts_with(entry.name, dated) &&
        comm::ends_with(entry.name, ext)) {
      list.push_back(entry.name);
    }
  }
}

// Answers no once the log folder has the current file, and when the free space cannot be read.
// Otherwise the cache folder needs at least 1073741824 bytes, which is 1 GiB, available.
bool QloggerAppender::ShouldUseCache() {
  if (config_.cachedir.empty() || config_.cache_days <= 0) return false;
  if (comm::PathExists(BuildFilePath(Now(), config_.logdir, config_.nameprefix, kExtension))) {
    return false;
  }
  comm::SpaceInfo space;
  std::string error;
  if (!comm::GetSpaceInfo(config_.cachedir, &space, &error)) {
    ReportFileSystemError("space", error);
    return false;
  }
  return space.available >= kCacheMinimumAvailable;
}

// True tells the caller that src may be removed: it was empty or has been copied whole. If dst
// held 1000 bytes and src 5000, the end must reach 6000. Short of that, dst is cut back to 1000 so
// that a later attempt does not double the bytes.
bool QloggerAppender::AppendFileTo(const std::string& src, const std::string& dst) {
  if (src == dst || !comm::PathExists(src)) return false;
  const int64_t src_size = comm::FileSize(src);
  if (src_size == 0) return true;
  auto in = comm::OpenLogFile(src, comm::FileMode::kRead, nullptr);
  auto out = comm::OpenLogFile(dst, comm::FileMode::kAppend, nullptr);
  if (!in || !out) return false;
  const int64_t dst_size = out->Tell();
  char piece[kCopyPiece];
  while (true) {
    const size_t n = in->Read(piece, sizeof(piece));
    // The end of the input and a failed write both leave the loop here; the size comparison below
    // tells them apart.
    if (n == 0 || !out->Write(piece, n)) break;
  }
  if (dst_size >= 0 && out->Tell() >= dst_size + src_size) return true;
  if (dst_size >= 0) out->Truncate(dst_size);
  return false;
}

void QloggerAppender::DeleteExpiredFiles(const std::string& folder) {
  std::lock_guard<std::mutex> folder_lock(FolderMutex());
  const time_t now = Now();
  if (!comm::IsDirectory(folder)) return;
  std::vector<comm::DirEntry> entries;
  std::string error;
  if (!comm::ListDirectory(folder, &entries, &error)) ReportFileSystemError("list", error);
  const int64_t max_alive = max_alive_duration_;
  for (const auto& entry : entries) {
    // The age must exceed the limit: with a limit of 100 seconds, an entry aged 100 stays and one
    // aged 101 goes. A write time at or after now, as after a clock set back, keeps the entry.
    if (!(entry.last_write_time < now && now - entry.last_write_time > max_alive)) continue;
    const std::string path = folder + "/" + entry.name;
    error.clear();
    // More than five characters means that a file named just ".qlog" is kept.
    if (entry.is_regular && entry.name.size() > 5 && comm::ends_with(entry.name, ".qlog")) {
      if (!comm::RemoveFile(path, &error)) ReportFileSystemError("remove", error);
    } else if (entry.is_directory && IsDatedFolderName(entry.name)) {
      if (!comm::RemoveAll(path, &error)) ReportFileSystemError("remove_all", error);
    }
  }
}

// Holds the file mutex for the whole pass, so PutBlockToFile cannot add to a cache file between
// its copying and its removal.
void QloggerAppender::MoveCachedFiles(const std::string& src, const std::string& dst,
                                      const std::string& prefix) {
  // Reported once both locks are released: a line written in synchronous mode takes the
  // file mutex.
  std::vector<std::string> errors;
  {
    std::lock_guard<std::mutex> folder_lock(FolderMutex());
    if (src == dst || !comm::IsDirectory(src)) return;
    std::lock_guard<std::mutex> file_lock(file_mutex_);
    const time_t now = Now();
    std::vector<comm::DirEntry> entries;
    std::string error;
    if (!comm::ListDirectory(src, &entries, &error)) errors.push_back("list: " + error);
    for (const auto& entry : entries) {
      if (!comm::starts_with(entry.name, prefix) || !comm::ends_with(entry.name, kExtension)) {
        continue;
      }
      // Files still within their cache time stay: with cache_days 2 the limit is 172800 seconds,
      // so one written 100000 seconds ago waits. With cache_days at 0 or below, age does not
      // matter.
      if (config_.cache_days > 0 && entry.last_write_time < now &&
          now - entry.last_write_time < static_cast<int64_t>(config_.cache_days) * 86400) {
        continue;
      }
      const std::string from = src + "/" + entry.name;
      // A failed append keeps the rest for the next start.
      if (!AppendFileTo(from, dst + "/" + entry.name)) break;
      if (!comm::RemoveFile(from, &error)) errors.push_back("remove: " + error);
    }
  }
  for (const auto& error : errors) ReportFileSystemError("move cached files", error);
}

}  // namespace kesk::qlog
