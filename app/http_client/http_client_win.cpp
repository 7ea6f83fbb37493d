/*
 * Queues HTTP requests on worker pools, runs each on a worker and posts the outcome as an event.
 * doHttpDownload enters the URL in a shared, locked set and hands a heap copy of the request to
 * RunRequest; do_download or do_post then makes the transfer, takes the URL out of the set, stores
 * the body and delivers the response. Shutdown raises a flag, aborts the transfers and polls the
 * in-flight and queue counts until both are zero or its time is up.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/base/log.h"
#include "app/http_client/curl_http_client.h"
#include "app/http_client/detail/win_file_target.h"
#include "app/http_client/http_client.h"
#include "app/http_client/thread_pool.h"
#include "ime/base/file_helpers.h"
#include "platform/win32.h"
#include "platform/utf.h"

namespace pavoke::app {

namespace {

constexpr char kModule[] = "HttpClient";
constexpr char16_t kTempSuffix[] = u"_HttpDLTemp";

// URLs of the requests that are queued or running, compared exactly. A set: a long
// dictionary list queues thousands, each checked against all the others.
struct DownloadingList {
  DownloadingList() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  std::unordered_set<std::u16string> urls;
};

// Requests between the pool taking them and their response being posted.
std::atomic<int32_t> g_in_flight{0};
// Set by Shutdown and not cleared again. do_download tests it before a transfer; do_post does not
// and relies on AbortTransfers to end its transfer.
std::atomic<bool> g_shut_down{false};

// The user's own requests: a pool of their own, so that a long or slow dictionary queue never
// stands before them.
ThreadPool& UserLane() {
  // Never deleted, so no destructor runs at process exit while a worker may still be using the
  // pool.
  static ThreadPool* const lane = new ThreadPool();
  return *lane;
}

DownloadingList& Downloading() {
  // Never deleted either: a worker may still take the lock while the process exits.
  static DownloadingList* const list = new DownloadingList();
  return *list;
}

// Leaves the section at the end of the scope, also on an early return such as the duplicate
// refusal in doHttpDownload.
class CriticalSectionGuard {
 public:
  explicit CriticalSectionGuard(CRITICAL_SECTION& section) : section_(section) {
    EnterCriticalSection(&section_);
  }
  ~CriticalSectionGuard() { LeaveCriticalSection(&section_); }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

 private:
  CRITICAL_SECTION& section_;
};

// Erasing a URL that is not in the set does nothing, so a request may end after
// ClearDownloadingList has emptied it.
void RemoveDownloading(const std::u16string& url) {
  DownloadingList& list = Downloading();
  CriticalSectionGuard guard(list.lock);
  list.urls.erase(url);
}

ime::WideString Wide(const std::u16string& text) {
  ime::WideString wide;
  wide.Assign(text.c_str(), static_cast<int32_t>(text.size()));
  return wide;
}

bool FileExists(const ime::WideString& path) {
  return !path.IsBlank() && PathFileExistsW(path.c_str());
}

// The steady clock keeps the logged time right when the system time is changed during a transfer.
int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

ProgressFn ProgressOf(IBindStatusCallback* listener) {
  // Without a listener the function is empty, rather than a lambda that would call through null.
  if (listener == nullptr) return {};
  // The listener takes the total first, then the bytes received.
  return [listener](uint32_t total, uint32_t received) {
    listener->OnProgress(total, received, 0, nullptr);
  };
}

// Memory mode with a target path: the body goes to "<path>_HttpDLTemp" first and then
// replaces the target. False, with the temporary file gone, when either step fails.
bool StoreThroughTemp(const ime::WideString& path, const ime::ByteBuffer& body) {
  ime::WideString temp = path;
  temp.Append(kTempSuffix);
  const int64_t written =
      ime::WriteWholeFile(temp, body.data(), static_cast<uint32_t>(body.size()));
  // Tested from left to right: a short write or a refused path stops before the move and leaves an
  // existing target as it was. The flag lets the move succeed over an old file.
  if (written == body.size() && path.IsSafePath() && temp.IsSafePath() && FileExists(temp) &&
      MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  PV_LOG(kLogError, kModule, "HttpClient::do_download", "store file failed: {}, error={}",
         path.ToUtf8(), GetLastError());
  if (FileExists(temp)) temp.RemoveFile();
  return false;
}

// size, retCode and data keep their defaults here; the caller fills them in according to the
// outcome.
QVHttpResponse* NewResponse(const HttpRequest& task, bool ok) {
  auto* response = new QVHttpResponse();
  response->ok = ok;
  response->requestId = task.requestId;
  response->url = task.url;
  response->path = task.path;
  response->itemIndex = task.itemIndex;
  response->localIndex = task.localIndex;
  response->extractDir = task.extractDir;
  response->name = task.name;
  response->isNormal = task.isNormal;
  return response;
}

void Deliver(const HttpRequest& task, QVHttpResponse* response) {
  // Must come before the post: afterwards the hub owns the response and may already have deleted
  // it.
  if (task.onComplete) task.onComplete(response);
  EventCenter::getInstance()->postEvent(EventRecord{task.eventId, response->ok ? 0 : 1, response});
}

}  // namespace

bool HttpClient::doHttpDownload(const HttpRequest& request) {
  const std::string url = platform::Utf16ToUtf8(request.url);
  PV_LOG(kLogInfo, kModule, "HttpClient::doHttpDownload", "http download start url={} ",
         MaskUrl(url));
  if (request.url.empty()) {
    PV_LOG(kLogError, kModule, "HttpClient::doHttpDownload", "http request empty url");
    return false;
  }
  {
    // The duplicate test and the insertion are one step under the lock: insert reports false when
    // the URL was there already. The scope ends before the post, so a worker that takes the same
    // lock does not wait for it.
    DownloadingList& list = Downloading();
    CriticalSectionGuard guard(list.lock);
    if (!list.urls.insert(request.url).second) {
      PV_LOG(kLogError, kModule, "HttpClient::doHttpDownload",
             "Reject request as url is downloading. url:{}", MaskUrl(url));
      return false;
    }
  }
  ThreadPool& pool = request.userInitiated ? UserLane() : *ThreadPool::getInstance();
  // RunRequest owns and deletes the copy. The URL is already in the set, so the worker cannot try
  // to remove it before it was entered.
  pool.Post([](void* task) { HttpClient::RunRequest(static_cast<HttpRequest*>(task)); },
            new HttpRequest(request));
  return true;
}

void HttpClient::RunRequest(HttpRequest* task) {
  ++g_in_flight;
  try {
    if (task->isPost) {
      do_post(task);
    } else {
      do_download(task);
    }
  } catch (...) {
    // A URL left in the set would have later requests for it refused as duplicates.
    RemoveDownloading(task->url);
    PV_LOG(kLogError, kModule, "HttpClient::RunRequest", "request ended by an exception: {}",
           MaskUrl(platform::Utf16ToUtf8(task->url)));
  }
  // Deleted before the count drops, so a request no longer counted holds no task.
  delete task;
  --g_in_flight;
}

void HttpClient::do_download(HttpRequest* task) {
  const auto start = std::chrono::steady_clock::now();
  const std::string url = platform::Utf16ToUtf8(task->url);
  const ime::WideString path = Wide(task->path);
  ime::ByteBuffer body;
  int code = kCurlOk;
  uint64_t file_bytes = 0;
  bool ok = false;
  // Shut-down and cancellation are tested before onStart, so a request given up in the queue never
  // has its onStart called.
  if (g_shut_down.load() || (task->cancel && task->cancel->load())) {
    code = kCurlAborted;
  } else if (task->onStart && !task->onStart()) {
    code = kCurlFailedInit;
  } else {
    // The raw cancel pointer stays valid because the task holds its shared_ptr until RunRequest
    // deletes it. An empty onData becomes null, which leaves the client without a check.
    ok = task->toFile ? doCurlHttpGet(url, path, task->header, task->timeoutClass, task->progress,
                                      &code, &file_bytes, task->maxBytes, task->cancel.get(),
                                      task->onData ? &task->onData : nullptr)
                      : doCurlHttpGet(url, body, task->header, task->timeoutClass, task->progress,
                                      &code, task->maxBytes);
  }
  PV_LOG(kLogInfo, kModule, "HttpClient::do_download",
         "http download end  fileSize = {}, timeConsuming={}, url={}",
         task->toFile ? file_bytes : static_cast<uint64_t>(body.size()), ElapsedMs(start),
         MaskUrl(url));
  // Done before the delivery, so that whoever handles the response can request the same URL again
  // without being refused.
  RemoveDownloading(task->url);

  // Only for a GET into memory that names a path; a zero-byte body writes no file and `ok` stays
  // true.
  if (ok && !task->toFile && !path.empty() && body.size() > 0) {
    ok = StoreThroughTemp(path, body);
  }
  // Also reached when the request was cancelled in the queue or refused by onStart, so a file that
  // lay at the path beforehand is removed as well.
  if (!ok && task->toFile && FileExists(path)) {
    // Whatever part of the body reached the file is not the file the caller asked for.
    path.RemoveFile();
  }
  QVHttpResponse* response = NewResponse(*task, ok);
  if (ok) {
    // Read before the body is moved away. A GET to file leaves the body empty and so reports 0; a
    // body stored through the temporary file still reports its length, with `data` empty.
    response->size = body.size();
    if (path.empty()) response->data = std::move(body);
  } else {
    // When the transfer succeeded but storing the body failed, this is 0; `ok` is what tells
    // success from failure.
    response->retCode = code;
  }
  Deliver(*task, response);
}

void HttpClient::do_post(HttpRequest* task) {
  const auto start = std::chrono::steady_clock::now();
  const std::string url = platform::Utf16ToUtf8(task->url);
  ime::ByteBuffer body;
  bool ok = doCurlHttpPost(url, task->body, body, task->postHeaders);
  PV_LOG(kLogInfo, kModule, "HttpClient::do_post",
         "http post end id={}  fileSize = {},timeConsuming={},  url={}",
         platform::Utf16ToUtf8(task->requestId), body.size(), ElapsedMs(start), MaskUrl(url));
  RemoveDownloading(task->url);

  const ime::WideString path = Wide(task->path);
  if (ok && !path.empty() && body.size() > 0) {
    // Written straight to the target, without a temporary file; a short write makes the request
    // fail.
    ok = ime::WriteWholeFile(path, body.data(), static_cast<uint32_t>(body.size())) == body.size();
  }
  QVHttpResponse* response = NewResponse(*task, ok);
  if (ok) {
    response->size = body.size();
    if (path.empty()) response->data = std::move(body);
  }
  Deliver(*task, response);
}

bool HttpClient::doCurlHttpGet(const std::string& url, ime::ByteBuffer& out,
                               const std::string& header, int32_t timeoutClass,
                               IBindStatusCallback* progress, int* code, uint64_t maxBytes) {
  CurlHttpClient client;
  client.setMaxBytes(maxBytes);
  std::string body;
  const int rc = client.Get(url, header, timeoutClass, ProgressOf(progress), &body);
  if (code != nullptr) *code = rc;
  if (rc != kCurlOk) {
    PV_LOG(kLogError, kModule, "HttpClient::doCurlHttpGet",
           "CURL buffer download url failed,error={} url:{}", rc, MaskUrl(url));
  }
  // Get empties the body on failure, so `out` keeps nothing from before. Under the default ceiling
  // a body has at most 1,073,741,824 bytes, which fits int32_t.
  out.Assign(body.data(), static_cast<int32_t>(body.size()));
  return rc == kCurlOk;
}

bool HttpClient::doCurlHttpGet(const std::string& url, const ime::WideString& path,
                               const std::string& header, int32_t timeoutClass,
                               IBindStatusCallback* progress, int* code, uint64_t* bytes,
                               uint64_t maxBytes, const std::atomic<bool>* cancel,
                               const std::function<bool(uint64_t)>* onData) {
  CurlHttpClient client;
  client.setMaxBytes(maxBytes);
  client.setCancel(cancel);
  if (onData != nullptr) client.setDataCheck(*onData);
  WinFileTarget target(path);
  const int rc = client.GetToFile(url, &target, header, timeoutClass, ProgressOf(progress));
  // Set on failure too: do_download passes the code on as the response's retCode.
  if (code != nullptr) *code = rc;
  if (bytes != nullptr) *bytes = client.bytesWritten();
  if (rc != kCurlOk) {
    PV_LOG(kLogError, kModule, "HttpClient::doCurlHttpGet",
           "CURL file download url failed,error={} url:{}", rc, MaskUrl(url));
  }
  return rc == kCurlOk;
}

bool HttpClient::Shutdown(uint32_t wait_ms) {
  // The flag stops downloads that have not begun; AbortTransfers ends those under way at their
  // next callback.
  g_shut_down = true;
  AbortTransfers();
  const ULONGLONG end = GetTickCount64() + wait_ms;
  // Queued requests still pass through RunRequest, each at once.
  const auto queued = [] {
    return ThreadPool::getInstance()->queuedCount() + UserLane().queuedCount();
  };
  // Both counts are needed, as a queued request is not in flight until a worker enters RunRequest.
  while (g_in_flight.load() > 0 || queued() > 0) {
    // With a wait of 0 the deadline has already passed, so the loop ends without sleeping.
    if (GetTickCount64() >= end) break;
    Sleep(10);
  }
  // Counted afresh, since the loop may have ended on the deadline just as the last request
  // finished.
  const bool idle = g_in_flight.load() == 0 && queued() == 0;
  if (!idle) {
    PV_LOG(kLogError, kModule, "HttpClient::Shutdown", "{} requests still running after {} ms",
           g_in_flight.load(), wait_ms);
  }
  ClearDownloadingList();
  return idle;
}

void HttpClient::ClearDownloadingList() {
  DownloadingList& list = Downloading();
  CriticalSectionGuard guard(list.lock);
  // Swapping with an empty set also frees the bucket array, which clear() may keep after a long
  // queue. The old strings die with the temporary, still under the lock.
  std::unordered_set<std::u16string>().swap(list.urls);
}

}  // namespace pavoke::app
