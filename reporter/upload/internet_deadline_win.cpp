/*
 * Runs one WinInet exchange on a worker thread while the caller waits in short slices for it to
 * end, for the deadline to pass or for the process to grow too far. Run hands the handles it opens
 * to Keep, and the list under lock_ then settles who closes them: Run through CloseAll, or the
 * caller through GiveUp. Whichever swaps the list out has the handles to itself, so none is closed
 * twice. The worker holds its own shared_ptr, so the exchange outlives a caller that stops
 * waiting.
 */
#include "reporter/upload/internet_deadline_win.h"

#include <algorithm>

namespace pavoke::reporter {
namespace {

DWORD WINAPI ExchangeThread(void* parameter) {
  auto* owner = static_cast<std::shared_ptr<InternetExchange>*>(parameter);
  (*owner)->Run();
  delete owner;
  return 0;
}

// The newest first: a request before the connection it was opened on.
void CloseNewestFirst(const std::vector<HINTERNET>& handles) {
  for (auto h = handles.rbegin(); h != handles.rend(); ++h) InternetCloseHandle(*h);
}

DWORD WINAPI CloseThread(void* parameter) {
  auto* handles = static_cast<std::vector<HINTERNET>*>(parameter);
  CloseNewestFirst(*handles);
  delete handles;
  return 0;
}

class Hold {
 public:
  explicit Hold(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
  ~Hold() { ReleaseSRWLockExclusive(lock_); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  SRWLOCK* lock_;
};

// The process's committed private bytes (the page-file usage); 0 when unknown.
uint64_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  return counters.PagefileUsage;
}

}  // namespace

uint32_t InternetExchange::ReplyStatus(HINTERNET request) {
  // Called before the query, so the growth watch ends even when WinInet has no status to give.
  HeaderRead();
  DWORD code = 0;
  DWORD code_size = sizeof(code);
  if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &code_size,
                      nullptr)) {
    return 0;
  }
  return code;
}

bool InternetExchange::Keep(HINTERNET handle) {
  Hold hold(&lock_);
  // Tested under the lock GiveUp sets it under: a handle is either in the list GiveUp takes or
  // closed here, never missed between the two.
  if (given_up_.load()) {
    InternetCloseHandle(handle);
    return false;
  }
  handles_.push_back(handle);
  return true;
}

void InternetExchange::CloseAll() {
  std::vector<HINTERNET> handles;
  {
    Hold hold(&lock_);
    // Only the swap needs the lock; a close can block, and GiveUp must not have to wait for it.
    handles.swap(handles_);
  }
  CloseNewestFirst(handles);
}

void InternetExchange::LeaveOpen() {
  Hold hold(&lock_);
  if (!handles_.empty()) left_open_.store(true);
  handles_.clear();
}

void InternetExchange::GiveUp() {
  auto* handles = new std::vector<HINTERNET>;
  {
    Hold hold(&lock_);
    given_up_.store(true);
    handles->swap(handles_);
  }
  if (handles->empty()) {
    delete handles;
    return;
  }
  left_open_.store(true);
  HANDLE closer = CreateThread(nullptr, 0, CloseThread, handles, 0, nullptr);
  if (closer != nullptr) {
    CloseHandle(closer);
  } else {
    delete handles;  // left open: the process's end closes them
  }
}

bool RunWithDeadline(const std::shared_ptr<InternetExchange>& exchange, DWORD deadline_ms) {
  const uint64_t start_bytes = PrivateBytes();
  // The thread gets a reference of its own on the heap and deletes it after Run; it is freed here
  // only when no thread started.
  auto* owner = new std::shared_ptr<InternetExchange>(exchange);
  HANDLE thread = CreateThread(nullptr, 0, ExchangeThread, owner, 0, nullptr);
  if (thread == nullptr) {
    delete owner;
    return false;
  }
  const ULONGLONG start = GetTickCount64();
  bool done = false;
  for (;;) {
    const ULONGLONG spent = GetTickCount64() - start;
    if (spent >= deadline_ms) break;
    const DWORD wait =
        static_cast<DWORD>(std::min<ULONGLONG>(deadline_ms - spent, kReplyHeaderWatchMs));
    if (WaitForSingleObject(thread, wait) == WAIT_OBJECT_0) {
      done = true;
      break;
    }
    // With a request of 1000 bytes the process may grow by 67108864 + 2000 bytes before the
    // exchange is given up.
    if (exchange->AwaitsReplyHeader() &&
        PrivateBytes() > start_bytes + kReplyHeaderMemoryLimit + 2 * exchange->RequestBytes()) {
      exchange->header_over_limit_.store(true);
      break;
    }
  }
  CloseHandle(thread);
  if (!done) exchange->GiveUp();
  return done;
}

}  // namespace pavoke::reporter
