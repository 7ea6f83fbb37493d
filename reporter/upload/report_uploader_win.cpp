/*
 * Sends the three records to the report server over WinInet. Each Send method builds its record,
 * encrypts it, wraps it in a two-pair body and calls Post, which runs a PostExchange under the
 * overall deadline and turns the stage it reached into the flags of Posted. The posts share one
 * session, opened on first use. CMD3 can run on a thread of its own and is the one whose reply is
 * parsed; its configuration decides whether CMD4 is sent at all. Once a request may have been left
 * open, abandoned_ keeps the destructor from closing the session.
 */
#include "reporter/upload/report_uploader_win.h"

#include "reporter/common/text_helpers.h"
#include "reporter/upload/internet_deadline_win.h"
#include "reporter/upload/payload_codec.h"

namespace pavoke::reporter {

namespace {

const uint32_t kCmd3Key = 1;

DWORD WINAPI CMD3ThreadProc(void* parameter) {
  // Takes over the heap reference from StartCMD3Thread. The uploader therefore lives until
  // SendCMD3 has returned, even if the starter has dropped its own reference.
  std::unique_ptr<std::shared_ptr<ReportUploader>> uploader(
      static_cast<std::shared_ptr<ReportUploader>*>(parameter));
  (*uploader)->SendCMD3(kCmd3Key);
  return 0;
}

std::string Body(uint32_t key, const std::string& data) {
  // The data is percent-encoded by now, so it holds no "&" or "=" that could be taken for part of
  // the pairs.
  return "Key=" + std::to_string(key) + "&Data=" + data;
}

}  // namespace

ReportUploader::ReportUploader(UploadContext context) : context_(std::move(context)) {}

ReportUploader::~ReportUploader() {
  // Closing the session closes a request left open, which would read the rest of its reply.
  if (session_ != nullptr && !abandoned_.load()) InternetCloseHandle(session_);
}

void ReportUploader::Log(const std::string& line) const {
  if (context_.log) context_.log(line);
}

HINTERNET ReportUploader::session() {
  // The CMD3 thread and another sender may arrive together; call_once lets one of them open the
  // session while the other waits. A failed open is not tried again: session_ stays null and later
  // posts end early.
  std::call_once(session_once_, [this] {
    session_ =
        InternetOpenA("KX Bug Report Tool", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (session_ != nullptr) SetTimeouts(session_);
  });
  return session_;
}

void ReportUploader::SetTimeouts(HINTERNET handle) const {
  DWORD timeout = context_.timeout_ms;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    // A refused option is only logged, since the deadline around the whole exchange holds without
    // it.
    if (!InternetSetOptionA(handle, option, &timeout, sizeof(timeout))) {
      Log("InternetSetOption " + std::to_string(option) +
          " failed: " + std::to_string(GetLastError()));
    }
  }
}

namespace {

// One POST on its own thread: everything it needs is its own.
class PostExchange : public InternetExchange {
 public:
  // How far Run has come. A stage is stored once the step before it has succeeded: kSend means the
  // request is open, kRead that it was sent, kDone that the reply was read to its end.
  enum Stage : int { kConnect, kRequest, kSend, kRead, kDone };

  HINTERNET session = nullptr;
  ServerUrl parts;
  std::string body;
  size_t reply_limit = 0;
  DWORD timeout_ms = 0;

  // Atomic because Post reads it even after giving up, while Run may still be going. The plain
  // members below it are read only after the thread has ended.
  std::atomic<int> stage{kConnect};
  uint32_t status = 0;  // the reply's HTTP status
  bool too_long = false;
  std::string reply;

  uint64_t RequestBytes() const override { return body.size(); }

  void Run() override {
    HINTERNET connection = InternetConnectA(session, parts.host.c_str(), parts.port, nullptr,
                                            nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    // When Keep refuses, it has closed this handle and GiveUp has taken any earlier one, so
    // nothing is left to clean up.
    if (connection == nullptr || !Keep(connection)) return;
    stage = kRequest;
    const char* accept[] = {"text/*", nullptr};
    // The replies carry the server's configuration for this crash: never kept in, nor taken
    // from, the user's internet cache.
    // Nor is a redirect followed: the reports go to the server configured, nowhere else.
    const DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD |
                        INTERNET_FLAG_NO_AUTO_REDIRECT | (parts.secure ? INTERNET_FLAG_SECURE : 0);
    HINTERNET request = HttpOpenRequestA(connection, "POST", parts.path.c_str(), "HTTP/1.1",
                                         nullptr, accept, flags, 0);
    if (request == nullptr || !Keep(request)) {
      // Closes the connection if the request could not be opened. If the deadline has passed the
      // list is empty and this does nothing.
      CloseAll();
      return;
    }
    // Set on the session and again on each request: not every WinInet hands them down.
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT}) {
      InternetSetOptionA(request, option, &timeout_ms, sizeof(timeout_ms));
    }
    stage = kSend;
    if (!HttpSendRequestA(request, nullptr, 0, body.data(), static_cast<DWORD>(body.size()))) {
      CloseAll();
      return;
    }
    // Also ends the watch on the process's growth, so it has to come before the body is read; from
    // there reply_limit is the bound.
    status = ReplyStatus(request);
    stage = kRead;
    char chunk[1024];
    for (;;) {
      DWORD read = 0;
      if (!InternetReadFile(request, chunk, sizeof(chunk), &read)) {
        CloseAll();
        return;
      }
      // A successful read of 0 bytes marks the end of the reply.
      if (read == 0) break;
      // The handles are no longer Run's after GiveUp, so it leaves without closing them.
      if (given_up()) return;
      reply.append(chunk, read);
      // Tested after the append, so the reply can pass the limit by one chunk, 1024 bytes, at
      // most.
      if (reply.size() > reply_limit) {
        too_long = true;
        // CloseAll would make WinInet read the rest of the oversized reply first.
        LeaveOpen();
        return;
      }
    }
    CloseAll();
    stage = kDone;
  }
};

}  // namespace

ReportUploader::Posted ReportUploader::Post(const std::string& url, const std::string& body,
                                            size_t reply_limit) {
  Posted posted;
  auto exchange = std::make_shared<PostExchange>();
  // Nothing has been sent at this point. The callers see neither opened nor timed_out and log that
  // the connection could not be opened.
  if (!SplitUrl(url, exchange->parts) || session() == nullptr) return posted;
  exchange->session = session_;
  // Copied, because the exchange may still be using it after this method has returned.
  exchange->body = body;
  exchange->reply_limit = reply_limit;
  exchange->timeout_ms = context_.timeout_ms;
  // Also true when no thread could be started or when the reply's header grew the process too far;
  // header_over_limit tells that last case apart.
  posted.timed_out = !RunWithDeadline(exchange, context_.deadline_ms);
  const int stage = exchange->stage.load();
  posted.opened = stage >= PostExchange::kSend;
  posted.sent = stage >= PostExchange::kRead;
  if (stage >= PostExchange::kRequest) Log("Open Connect");
  if (exchange->header_over_limit()) {
    Log("request to " + url + ": the reply's header grew the reporter past " +
        std::to_string(kReplyHeaderMemoryLimit) + " bytes: given up");
  } else if (posted.timed_out) {
    Log("request to " + url + " not done within " + std::to_string(context_.deadline_ms) +
        " ms: given up");
  } else {
    // Reached only when the thread has ended, so its plain members can be read and the reply moved
    // out.
    posted.read = stage == PostExchange::kDone;
    posted.too_long = exchange->too_long;
    posted.status = exchange->status;
    if (posted.read) posted.reply = std::move(exchange->reply);
  }
  // Closing the session would close the open request with it and wait for the rest of its reply.
  if (exchange->left_open() || posted.timed_out) abandoned_.store(true);
  return posted;
}

std::string ReportUploader::ReportUrl() const {
  return context_.fields().internal_mode ? "http://" + context_.report_server + "/cgi-bin/bugreport"
                                         : context_.server_url;
}

std::string ReportUploader::ExtReportUrl() const {
  return "http://" + context_.report_server + "/cgi-bin/bugrptex";
}

uint32_t ReportUploader::SendCMD3(uint32_t key) {
  Log("SendCMD3: KEY=" + std::to_string(key));
  const ReportRecord record = BuildCMD3(context_.fields());
  Log("cmd3:" + record.LogText());
  const std::string data = EncryptPayload(record.Text(), context_.payload_key);
  Log("encrypted text: " + std::to_string(data.size()) + " bytes");
  const std::string body = Body(key, data);
  // Cleared before the post, so every early return below leaves it at 0.
  acknowledged_.store(0);
  const std::string url = ReportUrl();
  const Posted posted = Post(url, body, kCmd3ReplyLimit);
  // A request stopped before it was opened is not reported as a failed connection; it falls
  // through to the test of sent.
  if (!posted.opened && !posted.timed_out) {
    Log("打开BR服务器连接(url=" + url + ")失败");
    Log("在发送CMD3的时候选择BR服务器失败");
    return 0;
  }
  if (!posted.sent) {
    Log("发送CMD3失败");
    return 0;
  }
  Log("发送CMD3成功");
  // Comes before the test of read, which is false for an oversized reply too and would log the
  // wrong cause.
  if (posted.too_long) {
    Log("从服务器读取CMD3 ACK失败 - reply over " + std::to_string(kCmd3ReplyLimit) + " bytes.");
    return 0;
  }
  if (posted.timed_out) {
    Log("从服务器读取CMD3 ACK失败 - reply not read within " + std::to_string(context_.deadline_ms) +
        " ms.");
    return 0;
  }
  if (!posted.read) {
    Log("从服务器读取CMD3 ACK失败 - InternetReadFile failed.");
    return 0;
  }
  // Only the server's own answer counts: an error page or a redirect is none.
  if (posted.status != 200) {
    Log("从服务器读取CMD3 ACK失败 - HTTP status " + std::to_string(posted.status) + ".");
    return 0;
  }
  // The answer carries the encrypted configuration: only its length is logged.
  Log("Received cmd3 ack: " + std::to_string(posted.reply.size()) + " bytes");
  if (posted.reply.empty()) {
    Log("从服务器读取CMD3 ACK失败 - Data is empty.");
    return 0;
  }
  // The result is not looked at: a non-empty reply with status 200 counts as acknowledged even if
  // its configuration could not be parsed. ProcessCMD3Ack logs the reason itself.
  ProcessCMD3Ack(posted.reply, context_.payload_key, context_.apply_config, context_.log);
  if (context_.set_full_dump_flag) context_.set_full_dump_flag();
  acknowledged_.store(1);
  return acknowledged_.load();
}

HANDLE ReportUploader::StartCMD3Thread(const std::shared_ptr<ReportUploader>& uploader) {
  auto* shared = new std::shared_ptr<ReportUploader>(uploader);
  HANDLE thread = CreateThread(nullptr, 0, CMD3ThreadProc, shared, 0, nullptr);
  // A started thread frees the reference itself; deleting it here as well would free it twice.
  if (thread == nullptr) delete shared;
  // A wait of 0 only asks whether the thread has ended already. One that has is treated like one
  // that never started: null is returned. Otherwise the handle goes to the caller, who has to
  // close it.
  if (thread != nullptr && WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) {
    CloseHandle(thread);
    thread = nullptr;
  }
  if (thread == nullptr) uploader->Log("创建异步发送CMD3信息的线程失败");
  return thread;
}

bool ReportUploader::SendCMD4(const DetailInput& input) {
  const int result = context_.config_result ? context_.config_result() : -1;
  // The cast turns negative results into large numbers, so one comparison lets only 0 and 1
  // through. The -1 used without a config_result function is stopped here too.
  if (static_cast<uint32_t>(result) >= 2) {
    Log("CMD3出错，无需发送CMD4");
    return true;
  }
  const ReportFields fields = context_.fields();
  const std::string number = std::to_string(fields.account_number);
  const std::string account = ToUtf8(input.account);
  // An account text equal to the account number adds nothing, as the record carries that number as
  // "UIN". True here means there was nothing to send, not that something was sent.
  if (input.description.empty() && (account.empty() || account == number) && !input.detail &&
      input.full_dump_stem.empty()) {
    Log("无有价值信息，无需发送CMD4");
    return true;
  }
  // The user's texts stay out of the log: their lengths only.
  Log("Before CMD4: desc=" + std::to_string(input.description.size()) +
      " units, account=" + std::to_string(input.account.size()) + " units");
  // A UTF-16 unit takes at most 3 bytes in UTF-8, so a text of up to 1747626 units cannot pass
  // 5242880 bytes and is spared the conversion.
  if (input.detail && input.crash_text.size() > kDetailTextLimit / 3 &&
      ToUtf8(input.crash_text).size() > kDetailTextLimit) {
    Log("crash text over " + std::to_string(kDetailTextLimit) + " bytes: its first sent");
  }
  const ReportRecord record = BuildCMD4(fields, input);
  Log("cmd4=" + record.LogText());
  const std::string body = Body(1, EncryptPayload(record.Text(), context_.payload_key));
  const std::string url = ReportUrl();
  const Posted posted = Post(url, body, kOtherReplyLimit);
  if (!posted.opened && !posted.timed_out) {
    Log("打开BR服务器连接(url=" + url + ")失败");
    Log("在发送CMD4的时候选择BR服务器失败");
    return false;
  }
  // Sending alone is not enough: an error page or a redirect also arrives after a complete send.
  const bool sent = posted.sent && posted.status == 200;
  if (posted.sent && !sent) Log("CMD4: HTTP status " + std::to_string(posted.status));
  Log(sent ? "发送CMD4成功" : "发送CMD4失败");
  return sent;
}

bool ReportUploader::SendCMD5(const uint32_t (&actions)[5]) {
  const ReportFields fields = context_.fields();
  // Only account numbers ending in 7 send this record; for the others it returns true with nothing
  // sent.
  if (fields.account_number % 10 != 7) return true;
  std::string line = "Before CMD5:";
  for (int n = 0; n < 5; ++n) {
    // An action of 0xFFFFFFFF shows here as -1, though BuildCMD5 leaves it out of the record.
    line += (n ? ", UserAction" : " UserAction") + std::to_string(n + 1) + "=" +
            std::to_string(static_cast<int32_t>(actions[n]));
  }
  Log(line);
  const ReportRecord record = BuildCMD5(fields, actions);
  Log("cmd5#" + record.LogText());
  const std::string body = Body(1, EncryptPayload(record.Text(), context_.payload_key));
  // Goes to the report server in either mode, unlike CMD3 and CMD4, whose address depends on
  // internal_mode.
  const std::string url = ExtReportUrl();
  const Posted posted = Post(url, body, kOtherReplyLimit);
  if (!posted.opened && !posted.timed_out) {
    Log("打开BR服务器连接(url=" + url + ")失败");
    Log("在发送CMD5的时候选择BR服务器失败");
    return false;
  }
  const bool sent = posted.sent && posted.status == 200;
  if (posted.sent && !sent) Log("CMD5: HTTP status " + std::to_string(posted.status));
  Log(sent ? "发送CMD5成功" : "发送CMD5失败");
  return sent;
}

}  // namespace pavoke::reporter
