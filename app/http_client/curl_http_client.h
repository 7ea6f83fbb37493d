// One HTTP(S) transfer on one libcurl easy handle: a GET into memory or into a file, or a
// POST. Portable: no Windows and no libcurl header is included here, and the file of a GET to
// file is reached through DownloadTarget, so the Windows side supplies a Win32 file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pavoke::app {

namespace detail {
class CurlLibrary;
}

// Time limits and trust of the transfers. The defaults are the product's; tests shorten the
// limits and name their own certificate authority.
struct TransferSettings {
  // PEM file of the authorities servers are verified against; empty: libcurl's own bundle.
  std::string ca_file;
  // Total time of a GET by timeout class: 1, 2, 3, any other value.
  int64_t class1_ms = 60'000;
  int64_t class2_ms = 180'000;
  int64_t class3_ms = 35'000;
  int64_t other_class_ms = 10'000;
  int64_t get_connect_ms = 10'000;
  int64_t post_total_ms = 10'000;
  int64_t post_connect_ms = 3'000;
  // Ceiling of the body of any GET, over the limit each client is given (setMaxBytes), and
  // the limit of a client given none.
  uint64_t max_get_bytes = uint64_t{1} << 30;

  int64_t GetTimeoutMs(int32_t timeout_class) const;
};

// The settings every later CurlHttpClient takes; set before the first transfer.
void SetTransferSettings(const TransferSettings& settings);
TransferSettings CurrentTransferSettings();

// From now on every running and later transfer of the process ends at its next callback with
// kCurlAborted (shut-down: nothing may be left half-written when the process ends).
void AbortTransfers();

// Bytes expected in total (0 while unknown) and received so far, on the transfer's thread.
using ProgressFn = std::function<void(uint32_t total, uint32_t received)>;
// Asked on the transfer's thread with the body's bytes so far, at its first chunk and then once
// per kDataCheckBytes; false ends the transfer with kCurlTooLarge.
using DataCheckFn = std::function<bool(uint64_t received)>;
// Often enough that two transfers pass a free-space reserve by a few MiB at most, rarely enough
// that the check costs nothing beside the chunks' copies.
inline constexpr uint64_t kDataCheckBytes = uint64_t{4} << 20;

// The file a GET to file streams into.
class DownloadTarget {
 public:
  virtual ~DownloadTarget() = default;
  // Creates the file or empties an existing one; false when the path is refused or the file
  // cannot be opened.
  virtual bool Open() = 0;
  // Writes all `size` bytes at `offset`; false otherwise.
  virtual bool Write(const void* data, size_t size, uint64_t offset) = 0;
  // Closes the file and, unless `keep`, deletes it.
  virtual void Close(bool keep) = 0;
  // The path as logged (UTF-8).
  virtual std::string Name() const = 0;
};

// Results besides libcurl's own codes (all are libcurl's numbering).
inline constexpr int kCurlOk = 0;
inline constexpr int kCurlFailedInit = 2;   // no libcurl or easy handle, or no target file
inline constexpr int kCurlHttpStatus = 22;  // the transfer ended with a status other than 200
inline constexpr int kCurlWriteError = 23;  // a chunk could not be stored
inline constexpr int kCurlAborted = 42;     // AbortTransfers ended it
inline constexpr int kCurlTooLarge = 63;    // the body declared or sent more than the limit
inline constexpr int kCurlGotNothing = 52;  // a GET to file received an empty body

class CurlHttpClient {
 public:
  // Takes the current settings.
  CurlHttpClient();
  explicit CurlHttpClient(TransferSettings settings);
  // Transfers through `curl` rather than the program's libcurl; it outlives the client.
  CurlHttpClient(TransferSettings settings, detail::CurlLibrary& curl);
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  // Loads libcurl and runs its global set-up, once per process; the first transfer calls it,
  // and transfers on other threads meanwhile wait for it. A failure is logged, and every
  // transfer then fails with kCurlFailedInit. cleanup() is its counterpart at shut-down, and
  // does nothing when no transfer ever asked for libcurl.
  static bool init();
  static void cleanup();

  // "https://" at the start, in any case.
  static bool IsHttpsUrl(std::string_view url);

  // The largest body a GET of this client may bring, clamped by the settings' ceiling; a
  // larger declared length fails before the body, a longer body at the chunk that passes it,
  // both with kCurlTooLarge. 0: the ceiling.
  void setMaxBytes(uint64_t max_bytes) { max_bytes_ = max_bytes; }
  uint64_t maxBytes() const;
  // A GET ends with kCurlAborted once `*cancel` is set (at its next callback, within about a
  // second also while the server is silent); null: never. It must outlive the transfers.
  void setCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  // Checks the body of each later GET as it arrives (see DataCheckFn); empty: none.
  void setDataCheck(DataCheckFn check) { data_check_ = std::move(check); }

  // Each returns libcurl's result code: 0 only for status 200 with every byte stored.
  // GET into memory; on success `out` holds the body, otherwise it is emptied.
  int Get(const std::string& url, const std::string& header, int32_t timeout_class,
          const ProgressFn& progress, std::string* out);
  // GET streamed into `target`, which is emptied first and deleted again unless the
  // transfer succeeds; an empty body fails with kCurlGotNothing, as nothing downloaded to a
  // file may be empty. `header` is one raw request-header line, sent over HTTPS only.
  int GetToFile(const std::string& url, DownloadTarget* target, const std::string& header,
                int32_t timeout_class, const ProgressFn& progress);
  // POST of the whole body (NUL bytes included) with the given header lines; the response
  // body goes to `out` (emptied on failure). The two differ only in their log lines.
  int HttpPost(const std::string& url, const std::string& body,
               const std::vector<std::string>& header_lines, std::string* out);
  int HttpsPost(const std::string& url, const std::string& body,
                const std::vector<std::string>& header_lines, std::string* out);

  // Bytes the last GET to file wrote.
  uint64_t bytesWritten() const { return bytes_written_; }

 private:
  friend struct CurlCallbacks;

  int doHttpGet();
  int doHttpsGet();
  int PerformGet(bool https);
  int PerformPost(bool https, const std::string& body, const std::vector<std::string>& lines);
  bool StoreChunk(const char* data, size_t size);
  bool Cancelled() const { return cancel_ != nullptr && cancel_->load(); }

  TransferSettings settings_;
  detail::CurlLibrary& curl_;
  uint64_t bytes_written_ = 0;
  uint64_t max_bytes_ = 0;
  uint64_t received_ = 0;  // body bytes of the current GET
  uint64_t next_check_ = 0;
  const std::atomic<bool>* cancel_ = nullptr;
  DataCheckFn data_check_;
  bool over_limit_ = false;
  DownloadTarget* target_ = nullptr;  // set for a GET to file
  std::string url_;
  std::string body_;  // memory mode
  std::string header_;
  int32_t timeout_class_ = 0;
  ProgressFn progress_;
};

}  // namespace pavoke::app
