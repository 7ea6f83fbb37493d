/*
 * Turns each log call into a binary record, offers a copy to a listener window and queues the
 * record until a flush appends the queue to the log file. A logger reads its switches, tries to
 * make a hidden command window and rotates an oversized log before its first record. Other
 * programs steer it through that window: the window procedure finds the logger in the window's
 * user data and passes the code on. lock_ guards the queue and the closed flag, while level,
 * buffering and listener are atomics that commands change without the lock. Closing flushes first
 * and then shuts the queue for good.
 */
#include "reporter/logger/report_logger.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "generated/settings.h"

namespace pavoke::reporter {
namespace {

constexpr char16_t kLoggerModule[] = u"bugreport";
// Negative, so Enabled refuses every level once the logger is closed.
constexpr int kClosedLevel = -10000;
constexpr DWORD kSameUserCheckAccess = PROCESS_QUERY_LIMITED_INFORMATION;

std::u16string WithSuffix(const std::u16string& path, const char16_t* suffix) {
  return path + suffix;
}

// Joins the halves into one count of 100 ns units: high 1 and low 0 give 4294967296.
uint64_t FileTimeValue(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The user of a process's token; empty when it cannot be read.
std::vector<uint8_t> TokenUser(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  // This call is meant to fail: it only reports the size that the second call needs. The SID
  // pointer inside the result points into the same buffer, so a caller must keep the vector alive
  // while it uses the SID.
  GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
  std::vector<uint8_t> info(size);
  if (size == 0 || !GetTokenInformation(token, ::TokenUser, info.data(), size, &size)) info.clear();
  CloseHandle(token);
  return info;
}

// Whether the process that owns `window` runs as this process's user in this session.
bool SameUserSameSession(HWND window, const char16_t** why) {
  DWORD pid = 0;
  if (!IsWindow(window) || GetWindowThreadProcessId(window, &pid) == 0 || pid == 0) {
    *why = u"no window";
    return false;
  }
  DWORD theirs = 0;
  DWORD ours = 0;
  // Compared before the process is opened, since the session lookup needs only the process id.
  if (!ProcessIdToSessionId(pid, &theirs) || !ProcessIdToSessionId(GetCurrentProcessId(), &ours) ||
      theirs != ours) {
    *why = u"another session";
    return false;
  }
  HANDLE other = OpenProcess(kSameUserCheckAccess, FALSE, pid);
  if (other == nullptr) {
    *why = u"owner not readable";
    return false;
  }
  const std::vector<uint8_t> their_user = TokenUser(other);
  CloseHandle(other);
  const std::vector<uint8_t> our_user = TokenUser(GetCurrentProcess());
  // An empty result means the user could not be read. It must be ruled out before the casts, which
  // would otherwise read through a null pointer.
  if (their_user.empty() || our_user.empty() ||
      !EqualSid(reinterpret_cast<const TOKEN_USER*>(their_user.data())->User.Sid,
                reinterpret_cast<const TOKEN_USER*>(our_user.data())->User.Sid)) {
    *why = u"another user";
    return false;
  }
  return true;
}

uint32_t SessionNumber() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  const uint32_t x = GetTickCount() ^ GetCurrentProcessId() ^
                     static_cast<uint32_t>(counter.LowPart) ^
                     static_cast<uint32_t>(counter.HighPart);
  // The XOR is 0 only when both values are equal, so that one case is replaced: x = 5 and t = 5
  // give 1.
  const uint32_t t = static_cast<uint32_t>(std::time(nullptr));
  // Never 0: a reader takes session 0 as "none".
  return x == t ? 1 : x ^ t;
}

uint32_t ProcessStartTick() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    return GetTickCount();
  }
  // FILETIME counts 100 ns units, so 10000 of them make a millisecond. The subtraction below may
  // wrap and still be right: tick 1000 after 5000 ms of running gives 4294963296, and later ticks
  // minus that value yield the true elapsed time.
  const uint64_t running_ms = (FileTimeValue(now) - FileTimeValue(created)) / 10000;
  return GetTickCount() - static_cast<uint32_t>(running_ms);
}

bool EnsureFolder(const std::u16string& folder) {
  return CreateDirectoryW(W(folder.c_str()), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

ReportLogger* g_instance = nullptr;

BOOL CALLBACK MakeInstance(PINIT_ONCE, PVOID, PVOID*) {
  const WCHAR* line = GetCommandLineW();
  // Never deleted, so code that logs late in the exit finds a closed logger rather than freed
  // memory.
  g_instance = new ReportLogger(ReportLoggerSetup{line != nullptr ? U(line) : u"", u""});
  // The window goes with the process: a window call from an exit handler made Wine end a
  // Winelib program with exit code 0 whatever its main returned.
  std::atexit([] { g_instance->CloseQueue(); });
  return TRUE;
}

}  // namespace

std::u16string DefaultTlgPath() {
  WCHAR folder[MAX_PATH + 1] = {};
  if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, TRUE)) return std::u16string();
  std::u16string path = U(folder);
  if (path.empty()) return path;
  if (path.back() != u'\\') path += u'\\';
  path += u"Veltrix\\";
  // CreateDirectoryW does not make missing parents, so each level is made in turn. A failure here
  // shows up later, when the log cannot be opened.
  EnsureFolder(path);
  path += u"Logs\\";
  EnsureFolder(path);
  return path + TlgFileName(ModulePath());
}

ReportLogger& ReportLogger::Instance() {
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  InitOnceExecuteOnce(&once, &MakeInstance, nullptr, nullptr);
  return *g_instance;
}

ReportLogger::ReportLogger(const ReportLoggerSetup& setup) {
  InitializeCriticalSection(&lock_);
  const LoggerOptions options = ParseLoggerOptions(setup.command_line);
  level_ = options.level;
  queue_limit_ = options.queue_limit;
  buffered_ = options.buffered;

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW existing{};
  // The class stays registered after a logger is gone, so a later logger in the same process finds
  // it, makes no window and keeps command_window_ null.
  if (!GetClassInfoW(instance, W(settings::kReporterLogWindowClass), &existing)) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &ReportLogger::CommandWindowProc;
    window_class.hInstance = instance;
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = W(settings::kReporterLogWindowClass);
    if (RegisterClassW(&window_class) != 0) {
      // A message-only window: invisible and not reached by broadcasts. It belongs to the
      // constructing thread, so commands from other threads are handled only while that thread
      // processes messages.
      command_window_ =
          CreateWindowExW(0, W(settings::kReporterLogWindowClass), W(u"loger command window"), 0, 0,
                          0, 100, 100, HWND_MESSAGE, nullptr, instance, this);
    }
  }

  process_id_ = GetCurrentProcessId();
  session_ = SessionNumber();
  start_tick_ = ProcessStartTick();
  path_ = setup.log_path.empty() ? DefaultTlgPath() : setup.log_path;
  // Only the presence of the export counts; its value is not read. The check precedes Rotate so
  // that a program which opted out has its log files left alone.
  opted_out_ = GetProcAddress(instance, settings::kReporterLogOptOutExport) != nullptr;
  if (!opted_out_) Rotate();
}

ReportLogger::~ReportLogger() {
  // Close takes the lock, so it has to finish before the lock is deleted.
  Close();
  DeleteCriticalSection(&lock_);
}

bool ReportLogger::Enabled(uint32_t level) const {
  // Read once, so both tests see the same value. The sign test must come before the cast: -10000
  // would turn into 4294957296 and pass for nearly any level.
  const int setting = level_;
  return !opted_out_ && setting >= 0 && static_cast<uint32_t>(setting) >= level;
}

void ReportLogger::Write(std::u16string_view module, std::u16string_view message) {
  if (!Enabled(kTlgLevel)) return;
  TlgHead head;
  head.process_id = process_id_;
  head.thread_id = GetCurrentThreadId();
  head.tick = GetTickCount();
  head.time = static_cast<uint64_t>(std::time(nullptr));
  head.session = session_;
  head.start_tick = start_tick_;
  std::vector<uint8_t> record = MakeTlgRecord(head, module, message);

  // Outside the lock: the listener may take its time.
  if (HWND listener = listener_) {
    if (IsWindow(listener)) {
      COPYDATASTRUCT data{1, static_cast<DWORD>(record.size()), record.data()};
      DWORD_PTR answer = 0;
      // Every thread that logs passes here: a listener that stops answering is dropped rather
      // than waited for.
      if (!SendMessageTimeoutW(listener, WM_COPYDATA, reinterpret_cast<WPARAM>(command_window_),
                               reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                               kListenerTimeoutMs, &answer)) {
        // Cleared only if it is still the window that failed; another thread may have set a new
        // listener meanwhile. The listener's own answer is ignored, so returning FALSE does not
        // get it dropped.
        listener_.compare_exchange_strong(listener, nullptr);
      }
    } else {
      listener_.compare_exchange_strong(listener, nullptr);
    }
  }

  EnterCriticalSection(&lock_);
  if (!closed_) {
    queue_.push_back(std::move(record));
    // With a limit of 3 the third record triggers the flush. If the log cannot be opened the queue
    // stays over the limit, so the next Write tries again.
    if (!buffered_ || queue_.size() >= queue_limit_) FlushLocked();
  }
  LeaveCriticalSection(&lock_);
}

void ReportLogger::Flush() {
  EnterCriticalSection(&lock_);
  FlushLocked();
  LeaveCriticalSection(&lock_);
}

// The caller must hold lock_.
void ReportLogger::FlushLocked() {
  if (opted_out_ || queue_.empty() || path_.empty()) return;
  const auto open = [&] {
    // Readers may share the file but a second writer may not, so a logger of another process
    // flushing the same log makes this open fail for a moment.
    return CreateFileW(W(path_.c_str()), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE file = open();
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD attributes = GetFileAttributesW(W(path_.c_str()));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      SetFileAttributesW(W(path_.c_str()), attributes & ~FILE_ATTRIBUTE_READONLY);
      file = open();
    }
  }
  // Waits up to 90 ms in all, with the lock held, so other threads that log wait too.
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 3; ++attempt) {
    Sleep(30);
    file = open();
  }
  if (file == INVALID_HANDLE_VALUE) return;
  SetFilePointer(file, 0, nullptr, FILE_END);

  std::vector<uint8_t> staging;
  staging.reserve(kFlushBufferBytes);
  const auto put = [file](const uint8_t* bytes, size_t size) {
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr);
  };
  for (const std::vector<uint8_t>& record : queue_) {
    // Records are never split between two writes. With three records of 40000 bytes, the third
    // would make 120000, over 102400, so the first two go out as one write of 80000.
    if (staging.size() + record.size() > kFlushBufferBytes && !staging.empty()) {
      put(staging.data(), staging.size());
      staging.clear();
    }
    // Staging was emptied just above in this case, so writing the large record directly keeps the
    // order.
    if (record.size() > kFlushBufferBytes) {
      put(record.data(), record.size());
    } else {
      staging.insert(staging.end(), record.begin(), record.end());
    }
  }
  if (!staging.empty()) put(staging.data(), staging.size());
  CloseHandle(file);
  queue_.clear();
}

void ReportLogger::Close() {
  if (command_window_ != nullptr) {
    // DestroyWindow works only on the thread that created the window, so Close belongs on the
    // constructing thread.
    DestroyWindow(command_window_);
    command_window_ = nullptr;
  }
  CloseQueue();
}

void ReportLogger::CloseQueue() {
  EnterCriticalSection(&lock_);
  FlushLocked();
  level_ = kClosedLevel;
  // Needed besides the level: while the command window lives, kSetLevel can raise the level again,
  // but Write still queues nothing. Closing twice does no harm, as the second flush finds an empty
  // queue.
  closed_ = true;
  queue_.clear();
  LeaveCriticalSection(&lock_);
}

void ReportLogger::Rotate() {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(W(path_.c_str()), GetFileExInfoStandard, &data)) return;
  const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (size <= kTlgRotateSize) return;
  const std::u16string first = WithSuffix(path_, u".1");
  const std::u16string second = WithSuffix(path_, u".2");
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (DeleteFileW(W(second.c_str())) || GetLastError() == ERROR_FILE_NOT_FOUND) break;
    // A reader may hold the file open for a moment.
    Sleep(40);
  }
  // MoveFileW fails when the target exists, so the order matters: ".2" goes first, then ".1"
  // becomes ".2", then the log becomes ".1".
  MoveFileW(W(first.c_str()), W(second.c_str()));
  MoveFileW(W(path_.c_str()), W(first.c_str()));
  // Start afresh even when the rename failed.
  DeleteFileW(W(path_.c_str()));
}

void ReportLogger::SetListener(HWND window) {
  if (window == nullptr) {
    listener_ = nullptr;
    return;
  }
  const char16_t* why = u"";
  // A refused window leaves the earlier listener in place, and that listener also gets the record
  // about the refusal.
  if (!SameUserSameSession(window, &why)) {
    // Records carry the reporter's diagnostics: they go only to the user's own programs.
    Write(kLoggerModule, FormatLogText(u"listener window %p ignored: %s",
                                       {MakeLogArg(static_cast<void*>(window)), MakeLogArg(why)}));
    return;
  }
  listener_ = window;
}

LRESULT ReportLogger::OnCommand(WPARAM code, LPARAM value) {
  switch (code) {
    case kSetListener:
      SetListener(reinterpret_cast<HWND>(value));
      return 1;
    case kGetListener:
      return reinterpret_cast<LRESULT>(static_cast<HWND>(listener_));
    case kSetLevel:
      level_ = static_cast<int>(value);
      return 1;
    case kGetLevel:
      return level_;
    case kSetBuffered:
      // Turning buffering off writes nothing by itself; what is queued goes out with the next
      // Write or flush.
      buffered_ = value != 0;
      return 1;
    case kGetBuffered:
      return buffered_ ? 1 : 0;
    default:
      return 1;
  }
}

LRESULT CALLBACK ReportLogger::CommandWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    // Stored at the first chance, then passed on to DefWindowProcW, whose result lets the creation
    // continue. Messages that come earlier find no logger in the user data.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == kLoggerCommand) {
    if (auto* logger = reinterpret_cast<ReportLogger*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      return logger->OnCommand(w, l);
    }
    return 1;
  }
  return DefWindowProcW(window, message, w, l);
}

void LogWriteText(const char16_t* module, std::u16string_view message) {
  ReportLogger::Instance().Write(module, message);
}

}  // namespace pavoke::reporter
