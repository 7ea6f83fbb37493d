// The companion's HTTP client: requests are refused when their URL is empty or already being
// transferred, run on the worker pool, and answered on the UI thread as event-hub events
// carrying a QVHttpResponse.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/event/event_center.h"
#include "ime/base/byte_buffer.h"
#include "ime/base/wide_string.h"

struct IBindStatusCallback;

namespace pavoke::app {

struct QVHttpResponse;

// One request; the caller fills it on its stack and doHttpDownload copies it.
struct HttpRequest {
  int32_t eventId = -1;      // the response is posted under this id
  std::u16string requestId;  // caller's label, copied to the response
  std::u16string url;
  std::u16string path;  // target file; may be empty
  bool toFile = false;  // a GET streams the body straight into `path`
  int32_t itemIndex = -1;
  int32_t localIndex = 0;
  std::u16string extractDir;
  std::u16string name;
  bool isNormal = false;
  // Not owned; must outlive the transfer. Only OnProgress(total, received, 0, null) is
  // called, on the worker.
  IBindStatusCallback* progress = nullptr;
  // Called on the worker when the request's turn comes, before the transfer; false fails the
  // request without one (the response is posted as for a failed transfer).
  std::function<bool()> onStart;
  // Called on the worker with the response just before it is posted.
  std::function<void(QVHttpResponse*)> onComplete;
  // A GET to file: asked on the worker with the body's bytes so far, at the first chunk and
  // then once per 4 MiB; false ends the transfer (retCode 63) and its file is removed.
  std::function<bool(uint64_t received)> onData;
  // Set from any thread to give the request up: a queued one fails without a transfer, a
  // running GET within about a second; both with retCode 42 and no file left.
  std::shared_ptr<std::atomic<bool>> cancel;
  // The user's own request (the installer after a click): it runs on a lane of its own, so it
  // never waits behind background transfers.
  bool userInitiated = false;
  std::string header;  // one raw request-header line, sent with HTTPS GETs only
  std::vector<std::pair<std::string, std::string>> postHeaders;
  int32_t timeoutClass = 0;  // total time of a GET: 1: 60 s, 2: 180 s, 3: 35 s, else 10 s
  // Largest body of a GET (clamped by TransferSettings::max_get_bytes); 0: that ceiling.
  uint64_t maxBytes = 0;
  bool isPost = false;
  std::string body;  // POST body, sent whole
};

// Posted with flag 0 when `ok`, else 1; the hub owns it once posted.
struct QVHttpResponse : EventParam {
  bool ok = false;
  int32_t retCode = 0;  // libcurl's result of a failed transfer (0 on success)
  int32_t size = 0;     // bytes received into memory; 0 for a GET to file and on failure
  std::u16string requestId;
  std::u16string url;
  std::u16string path;
  ime::ByteBuffer data;  // the body, when `ok` and `path` is empty
  int32_t itemIndex = -1;
  int32_t localIndex = 0;
  std::u16string extractDir;
  std::u16string name;
  bool isNormal = false;
};

// The installer download's progress (event 3, flag 1), 0 to 100.
struct ProgressResponse : EventParam {
  int32_t percent = 0;
};

class HttpClient {
 public:
  // UI thread. Queues the request on the worker pool (a user's request on its own lane); false (and
  // nothing queued, no event) when the URL is empty or a request for the same URL is queued or
  // running.
  static bool doHttpDownload(const HttpRequest& request);
  // The pool task: runs the request, posts its response and deletes the task.
  static void RunRequest(HttpRequest* task);

  // Transfers on the calling thread; true exactly for a complete transfer with status 200.
  // `code` (when given) receives libcurl's result.
  // `maxBytes` as in HttpRequest.
  static bool doCurlHttpGet(const std::string& url, ime::ByteBuffer& out, const std::string& header,
                            int32_t timeoutClass, IBindStatusCallback* progress,
                            int* code = nullptr, uint64_t maxBytes = 0);
  // The file at `path` holds exactly the body afterwards, or is gone; an empty body is a
  // failure. `code` and `bytes` (when given) receive libcurl's result and the bytes written.
  // `cancel` and `onData` as in HttpRequest (either may be null).
  static bool doCurlHttpGet(const std::string& url, const ime::WideString& path,
                            const std::string& header, int32_t timeoutClass,
                            IBindStatusCallback* progress, int* code = nullptr,
                            uint64_t* bytes = nullptr, uint64_t maxBytes = 0,
                            const std::atomic<bool>* cancel = nullptr,
                            const std::function<bool(uint64_t)>* onData = nullptr);
  static bool doCurlHttpPost(const std::string& url, const std::string& body, ime::ByteBuffer& out,
                             const std::vector<std::pair<std::string, std::string>>& postHeaders);

  // A URL as logged: with "/qvsns/" in it, the part before it, "/qvsns/*" and, for URLs
  // longer than 20 characters, their last 20 characters; otherwise the URL unchanged.
  static std::string MaskUrl(std::string_view url);

  // Shut-down: ends the running transfers (their requests fail as usual, so each removes what
  // it wrote), fails the queued ones without a transfer, waits up to `wait_ms` for the
  // workers to finish with them, and forgets the URLs. True when none was left running.
  static bool Shutdown(uint32_t wait_ms);
  // Forgets the URLs of queued and running requests.
  static void ClearDownloadingList();

 private:
  static void do_download(HttpRequest* task);
  static void do_post(HttpRequest* task);
};

}  // namespace pavoke::app
