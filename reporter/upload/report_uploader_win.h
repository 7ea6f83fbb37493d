// The reporter's one WinInet session and its three messages to the report server: the crash
// summary (CMD3) with its acknowledgement, the details (CMD4) and the user's choices (CMD5).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "generated/settings.h"
#include "platform/win32.h"
#include "reporter/upload/report_ack.h"
#include "reporter/upload/report_record.h"

#ifdef PAVOKE_MINGW
#include <wininet.h>
#endif

namespace pavoke::reporter {

// What the upload takes from the rest of the reporter.
struct UploadContext {
  std::function<ReportFields()> fields;
  // The text of BR_SERVER_URL in UTF-8, taken as it stands.
  std::string server_url;
  // Host (and ":port") of the report server: CMD5, and CMD3/CMD4 in internal mode.
  std::string report_server = settings::kReportServerHost;
  std::string payload_key = settings::kReportPayloadKey;
  ApplyConfig apply_config;            // the server configuration's parser
  std::function<int()> config_result;  // its result code; -1 before any acknowledgement
  std::function<bool()> set_full_dump_flag;
  UploadLog log;
  // Each of connecting, sending and receiving gives up after this long.
  DWORD timeout_ms = 30000;
  // Each request, from connecting to the reply's last byte, ends within this long in all: a
  // server that answers slowly cannot hold the reporter (and so its dialog or the crashed
  // program) for longer.
  DWORD deadline_ms = 60000;
};

// The most of a CMD3 acknowledgement that is read; a longer reply is dropped unread.
inline constexpr size_t kCmd3ReplyLimit = 1 << 20;
// The most of the (unused) reply to CMD4 or CMD5 that is read before the request is closed.
inline constexpr size_t kOtherReplyLimit = 64 << 10;

class ReportUploader {
 public:
  explicit ReportUploader(UploadContext context);
  ~ReportUploader();
  ReportUploader(const ReportUploader&) = delete;
  ReportUploader& operator=(const ReportUploader&) = delete;

  // The session, opened on first use by any thread; null when it cannot be opened.
  HINTERNET session();
  // 1 once a non-empty acknowledgement was read.
  uint32_t acknowledged() const { return acknowledged_.load(); }

  // Sends CMD3 on a thread of its own, which shares the uploader: it lives as long as the
  // thread uses it. Null when the thread did not start or ended at once.
  static HANDLE StartCMD3Thread(const std::shared_ptr<ReportUploader>& uploader);
  // Marks the session as having a request with reply bytes left (a download cut off on it):
  // the session is then never closed.
  void MarkAbandoned() { abandoned_.store(true); }
  uint32_t SendCMD3(uint32_t key);
  // True when sent or when nothing needed sending.
  bool SendCMD4(const DetailInput& input);
  // True when sent or when the account is not sampled (UIN % 10 != 7).
  bool SendCMD5(const uint32_t (&actions)[5]);

 private:
  // How far one POST came.
  struct Posted {
    bool opened = false;  // connected and the request made
    bool sent = false;    // the request sent and the reply's header read
    bool read = false;    // the reply read to its end (within the limit)
    bool too_long = false;
    bool timed_out = false;
    uint32_t status = 0;  // the reply's HTTP status; 0 when none was read
    std::string reply;
  };
  // POSTs `body` to `url` under the deadline, reading up to `reply_limit` bytes of the reply.
  Posted Post(const std::string& url, const std::string& body, size_t reply_limit);
  std::string ReportUrl() const;
  std::string ExtReportUrl() const;
  void Log(const std::string& line) const;
  void SetTimeouts(HINTERNET handle) const;

  UploadContext context_;
  std::once_flag session_once_;
  HINTERNET session_ = nullptr;
  std::atomic<uint32_t> acknowledged_{0};
  // A request with reply bytes left is never closed (WinInet would read all the rest first),
  // nor is the session above it.
  std::atomic<bool> abandoned_{false};
};

}  // namespace pavoke::reporter
