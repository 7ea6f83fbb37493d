// The reporter's one WinInet session and its three messages to the report server: the crash
// summary (CMD3) with its acknowledgement, the details (CMD4) and the user's choices (CMD5).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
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
  // Each of connecting, sending and receiving gives up after this long, and reading a reply
  // ends once it has taken this long in all: a server that stops answering cannot hold the
  // reporter (and so its dialog or the crashed program) for longer.
  DWORD timeout_ms = 30000;
};

// The most of a CMD3 acknowledgement that is read; a longer reply is dropped unread.
inline constexpr size_t kCmd3ReplyLimit = 1 << 20;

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

  // Sends CMD3 on a thread of its own; null when the thread did not start or ended at once.
  HANDLE StartCMD3Thread();
  uint32_t SendCMD3(uint32_t key);
  // True when sent or when nothing needed sending.
  bool SendCMD4(const DetailInput& input);
  // True when sent or when the account is not sampled (UIN % 10 != 7).
  bool SendCMD5(const uint32_t (&actions)[5]);

 private:
  struct Request {
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    void Close();
  };
  bool SelectServerUrl(Request& request);
  bool SelectExtServerUrl(Request& request);
  bool OpenReportRequest(const std::string& url, Request& request);
  // The reply, or nothing when it is empty, unreadable or `cut_off` (too long or too slow).
  std::string ReadCMD3Ack(HINTERNET request, bool& cut_off);
  bool Send(Request& request, const std::string& body);
  void Log(const std::string& line) const;
  void SetTimeouts(HINTERNET handle) const;

  UploadContext context_;
  std::once_flag session_once_;
  HINTERNET session_ = nullptr;
  std::atomic<uint32_t> acknowledged_{0};
  std::atomic<bool> abandoned_{false};  // a cut-off reply's handles are left open
};

}  // namespace pavoke::reporter
