/*
 * Performs blocking HTTP and HTTPS requests through libcurl and returns the reply in memory or
 * writes it to a DownloadTarget. The public calls store the request in members, PerformGet or
 * PerformPost sets the options and runs easy_perform, and the callbacks come back into the same
 * object to store data and test for cancellation. Since the request, the counters and the body are
 * members, one object can run only one transfer at a time. Settings are copied at construction, so
 * a later SetTransferSettings reaches only clients made after it.
 */
#include "app/http_client/curl_http_client.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include "app/base/log.h"
#include "app/http_client/detail/curl_library.h"

namespace pavoke::app {

namespace {

constexpr char kModule[] = "CurlHttpClient";
// Redirects stay on the web: a Location naming file:, ftp: or the like is refused.
constexpr char kWebProtocols[] = "http,https";
constexpr long kMaxRedirects = 5;

std::mutex g_settings_lock;
TransferSettings g_settings;
// Shared by every client in the process. Nothing sets it back to false, so after AbortTransfers
// each later request returns kCurlAborted at once.
std::atomic<bool> g_abort{false};

// Fits libcurl's 64-bit counts into the progress callback's 32 bits: -1 gives 0, and 5368709120
// gives 4294967295.
uint32_t ClampCount(curl_off_t value) {
  if (value <= 0) return 0;
  return static_cast<uint32_t>(std::min<curl_off_t>(value, std::numeric_limits<uint32_t>::max()));
}

using detail::CurlApi;

// Owners of libcurl's objects for one transfer; without libcurl there is no handle.
struct EasyHandle {
  explicit EasyHandle(const CurlApi* api)
      : api(api), curl(api != nullptr ? api->easy_init() : nullptr) {}
  ~EasyHandle() {
    // Cleanup comes first because closing a TLS connection still uses OpenSSL on this thread and
    // could create the state again after it was dropped.
    if (curl != nullptr) api->easy_cleanup(curl);
    // The worker threads live on; drop the per-thread state OpenSSL made for this transfer.
    OPENSSL_thread_stop();
  }
  const CurlApi* api;
  CURL* curl;
};

struct HeaderList {
  explicit HeaderList(const CurlApi& api) : api(api) {}
  ~HeaderList() { api.slist_free_all(list); }
  bool Append(const std::string& line) {
    // On failure slist_append returns null and leaves the old list intact, so list is replaced
    // only on success and the destructor still frees what was built.
    curl_slist* grown = api.slist_append(list, line.c_str());
    if (grown == nullptr) return false;
    list = grown;
    return true;
  }
  const CurlApi& api;
  curl_slist* list = nullptr;
};

// Options every transfer shares: the web protocols only, and the server verified against
// the configured authorities.
void SetCommonOptions(const CurlApi& api, CURL* curl, const std::string& url,
                      const TransferSettings& settings) {
  api.easy_setopt(curl, CURLOPT_URL, url.c_str());
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kWebProtocols);
  // Keeps libcurl from using signals for its timeouts, which does not work with transfers on
  // several threads.
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A status of 400 or above makes easy_perform fail, so the later comparison with 200 is left
  // mainly with codes such as 204 or 302.
  api.easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate names the host in the URL; VERIFYPEER alone checks
  // only who issued it.
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.ca_file.empty()) api.easy_setopt(curl, CURLOPT_CAINFO, settings.ca_file.c_str());
}

}  // namespace

int64_t TransferSettings::GetTimeoutMs(int32_t timeout_class) const {
  switch (timeout_class) {
    case 1:
      return class1_ms;
    case 2:
      return class2_ms;
    case 3:
      return class3_ms;
    default:
      return other_class_ms;
  }
}

void SetTransferSettings(const TransferSettings& settings) {
  // The structure holds a string, so it is copied whole under the lock in both directions; a
  // reader never sees half of an update.
  std::lock_guard<std::mutex> lock(g_settings_lock);
  g_settings = settings;
}

TransferSettings CurrentTransferSettings() {
  std::lock_guard<std::mutex> lock(g_settings_lock);
  return g_settings;
}

void AbortTransfers() { g_abort = true; }

// libcurl's C callbacks; nothing may throw back into libcurl.
struct CurlCallbacks {
  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<CurlHttpClient*>(user);
    const size_t bytes = size * count;
    // A short count ends the transfer as a write error, which PerformGet then turns into
    // kCurlAborted.
    if (g_abort.load() || self->Cancelled()) return 0;
    try {
      // Anything but the full count makes libcurl end the transfer with CURLE_WRITE_ERROR.
      return self->StoreChunk(data, bytes) ? bytes : 0;
    } catch (...) {
      return 0;
    }
  }

  static int Progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* self = static_cast<CurlHttpClient*>(user);
    // libcurl calls this at least once a second, also while the server is silent.
    if (g_abort.load() || self->Cancelled()) return 1;
    if (self->progress_) {
      // A throwing progress handler loses that one report; the transfer goes on.
      try {
        self->progress_(ClampCount(dltotal), ClampCount(dlnow));
      } catch (...) {
      }
    }
    return 0;
  }
};

CurlHttpClient::CurlHttpClient() : CurlHttpClient(CurrentTransferSettings()) {}

CurlHttpClient::CurlHttpClient(TransferSettings settings)
    : CurlHttpClient(std::move(settings), detail::ProgramCurl()) {}

CurlHttpClient::CurlHttpClient(TransferSettings settings, detail::CurlLibrary& curl)
    : settings_(std::move(settings)), curl_(curl) {}

bool CurlHttpClient::init() { return detail::ProgramCurl().Get() != nullptr; }

void CurlHttpClient::cleanup() { detail::ProgramCurl().Cleanup(); }

// A limit of 0 on the client means it has none of its own, and a set limit can only lower the
// configured one. With 100 configured, 40 gives 40 and 500 gives 100.
uint64_t CurlHttpClient::maxBytes() const {
  return max_bytes_ == 0 ? settings_.max_get_bytes : std::min(max_bytes_, settings_.max_get_bytes);
}

bool CurlHttpClient::IsHttpsUrl(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    const char c = url[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kScheme[i]) return false;
  }
  return true;
}

int CurlHttpClient::Get(const std::string& url, const std::string& header, int32_t timeout_class,
                        const ProgressFn& progress, std::string* out) {
  url_ = url;
  header_ = header;
  timeout_class_ = timeout_class;
  progress_ = progress;
  // Without a target StoreChunk collects the reply in body_, which is swapped into the caller's
  // string only on success; after a failure that string is empty.
  target_ = nullptr;
  const int rc = IsHttpsUrl(url) ? doHttpsGet() : doHttpGet();
  out->clear();
  if (rc == kCurlOk) out->swap(body_);
  return rc;
}

int CurlHttpClient::GetToFile(const std::string& url, DownloadTarget* target,
                              const std::string& header, int32_t timeout_class,
                              const ProgressFn& progress) {
  url_ = url;
  header_ = header;
  timeout_class_ = timeout_class;
  progress_ = progress;
  target_ = target;
  return IsHttpsUrl(url) ? doHttpsGet() : doHttpGet();
}

int CurlHttpClient::doHttpGet() { return PerformGet(false); }

int CurlHttpClient::doHttpsGet() { return PerformGet(true); }

int CurlHttpClient::PerformGet(bool https) {
  const char* function = https ? "CurlHttpClient::doHttpsGet" : "CurlHttpClient::doHttpGet";
  const char* name = https ? "doHttpsGet" : "doHttpGet";
  // The object may be used again, so the counters and flags of the previous transfer must not
  // reach this one.
  bytes_written_ = 0;
  received_ = 0;
  next_check_ = 0;
  over_limit_ = false;
  body_.clear();
  // Tested before the target is opened, so a request that is already cancelled leaves the target
  // untouched.
  if (g_abort.load() || Cancelled()) return kCurlAborted;
  EasyHandle easy(curl_.Get());
  if (easy.curl == nullptr) {
    PV_LOG(kLogInfo, kModule, function, "HttpGet curl_easy_init error");
    return kCurlFailedInit;
  }
  const CurlApi& api = *easy.api;
  // Opened only once a libcurl handle exists and before any network traffic. From here on each
  // path leads to the single Close below.
  if (target_ != nullptr && !target_->Open()) {
    PV_LOG(kLogInfo, kModule, function, "open file error: {}", target_->Name());
    return kCurlFailedInit;
  }

  CURL* curl = easy.curl;
  HeaderList headers(api);
  SetCommonOptions(api, curl, url_, settings_);
  // The extra header goes out only with an https URL; a plain http GET ignores it.
  if (https && !header_.empty() && headers.Append(header_)) {
    api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  }
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
  api.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  // libcurl's default is no progress calls at all. Without this line a cancel would go unnoticed
  // while the server sends nothing.
  api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlCallbacks::Progress);
  api.easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlCallbacks::Write);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, this);
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.get_connect_ms));
  api.easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                  static_cast<long>(settings_.GetTimeoutMs(timeout_class_)));
  // A declared length over the limit fails before the body; a chunked or longer body is
  // stopped by StoreChunk.
  const uint64_t limit = maxBytes();
  api.easy_setopt(
      curl, CURLOPT_MAXFILESIZE_LARGE,
      static_cast<curl_off_t>(std::min<uint64_t>(limit, std::numeric_limits<curl_off_t>::max())));

  int rc = api.easy_perform(curl);
  // StoreChunk's refusal reaches libcurl only as a write error, so the flag restores the real
  // cause. The abort test comes second and wins over it, but a transfer that completed stays
  // successful even if an abort arrives just afterwards.
  if (over_limit_) rc = kCurlTooLarge;
  if (rc != CURLE_OK && (g_abort.load() || Cancelled())) rc = kCurlAborted;
  if (rc == kCurlTooLarge) {
    // The limit itself is a build setting, which is never logged.
    PV_LOG(kLogError, kModule, function, "{} failed, body over its limit", name);
  } else if (rc != CURLE_OK) {
    PV_LOG(kLogInfo, kModule, function, "{} failed, errorcode:{}", name, rc);
  } else {
    long status = 0;
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
      // 204, or a 3xx that was not followed: no body the caller asked for.
      PV_LOG(kLogInfo, kModule, function, "{} failed, errorcode:{}, retcode:{}", name, 0, status);
      rc = kCurlHttpStatus;
    } else if (target_ != nullptr && bytes_written_ == 0) {
      // Only a file download must have content; Get may succeed with an empty string.
      PV_LOG(kLogInfo, kModule, function, "{} failed, empty body", name);
      rc = kCurlGotNothing;
    }
  }
  // Called after every check, because its argument tells the target whether the whole download
  // succeeded, status and emptiness included.
  if (target_ != nullptr) target_->Close(rc == kCurlOk);
  if (rc != kCurlOk) body_.clear();
  return rc;
}

// Takes one piece of the reply; false ends the transfer. The room left is computed by subtraction
// that cannot wrap: with a limit of 100 and 90 received, 10 more bytes are accepted and 11 are
// refused before anything is stored.
bool CurlHttpClient::StoreChunk(const char* data, size_t size) {
  if (size == 0) return true;
  // Checked for POST replies too: the same ceiling bounds what any reply may hold.
  if (size > maxBytes() - std::min(received_, maxBytes())) {
    over_limit_ = true;
    return false;
  }
  received_ += size;
  // After a GET's reset to 0 the first chunk is always checked, then again once at least
  // kDataCheckBytes more have come. If that were 1000 and the first chunk 400, next_check_ would
  // be 1399 and the next check would run at 1400.
  if (data_check_ && received_ > next_check_) {
    next_check_ = received_ + kDataCheckBytes - 1;
    if (!data_check_(received_)) {
      over_limit_ = true;
      return false;
    }
  }
  if (target_ != nullptr) {
    // The running total is also the write offset, so it advances only after a successful write.
    if (!target_->Write(data, size, bytes_written_)) return false;
    bytes_written_ += size;
    return true;
  }
  // The body is handed on in a buffer with a 32-bit size.
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - body_.size()) {
    // over_limit_ stays false here, so the caller gets libcurl's write error and not
    // kCurlTooLarge.
    return false;
  }
  body_.append(data, size);
  return true;
}

int CurlHttpClient::HttpPost(const std::string& url, const std::string& body,
                             const std::vector<std::string>& header_lines, std::string* out) {
  url_ = url;
  const int rc = PerformPost(false, body, header_lines);
  out->clear();
  if (rc == kCurlOk) out->swap(body_);
  return rc;
}

int CurlHttpClient::HttpsPost(const std::string& url, const std::string& body,
                              const std::vector<std::string>& header_lines, std::string* out) {
  url_ = url;
  const int rc = PerformPost(true, body, header_lines);
  out->clear();
  if (rc == kCurlOk) out->swap(body_);
  return rc;
}

// The https flag only picks the names used in the log; the URL decides the protocol. Redirects are
// not followed for a POST, so a 302 ends as kCurlHttpStatus.
int CurlHttpClient::PerformPost(bool https, const std::string& body,
                                const std::vector<std::string>& lines) {
  const char* function = https ? "CurlHttpClient::HttpsPost" : "CurlHttpClient::HttpPost";
  const char* name = https ? "HttpsPost" : "HttpPost";
  // A preceding GetToFile may have left its target here, and the reply would then be written to it
  // instead of body_.
  target_ = nullptr;
  received_ = 0;
  over_limit_ = false;
  body_.clear();
  if (g_abort.load()) return kCurlAborted;
  EasyHandle easy(curl_.Get());
  if (easy.curl == nullptr) return kCurlFailedInit;
  const CurlApi& api = *easy.api;

  CURL* curl = easy.curl;
  HeaderList headers(api);
  SetCommonOptions(api, curl, url_, settings_);
  api.easy_setopt(curl, CURLOPT_POST, 1L);
  // With its length, so a NUL byte does not end the body.
  api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  // libcurl keeps this pointer without copying the data, so the caller's body must stay unchanged
  // until easy_perform returns.
  api.easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlCallbacks::Write);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, this);
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.post_connect_ms));
  api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.post_total_ms));
  bool headers_ok = true;
  for (const std::string& line : lines) headers_ok = headers_ok && headers.Append(line);
  // A line that could not be added stops the request before it is sent, so the server never sees a
  // partial set of headers.
  if (!headers_ok) return kCurlFailedInit;
  if (headers.list != nullptr) api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

  int rc = api.easy_perform(curl);
  if (over_limit_) rc = kCurlTooLarge;
  if (rc != CURLE_OK && g_abort.load()) rc = kCurlAborted;
  if (rc == CURLE_OK) {
    long status = 0;
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) rc = kCurlHttpStatus;
  }
  if (rc != CURLE_OK) PV_LOG(kLogInfo, kModule, function, "{} failed, errorcode:{}", name, rc);
  // Drops a partial or unwanted reply, so that it does not stay in memory with the client.
  if (rc != kCurlOk) body_.clear();
  return rc;
}

}  // namespace pavoke::app
