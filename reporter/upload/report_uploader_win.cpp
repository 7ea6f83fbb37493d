#include "reporter/upload/report_uploader_win.h"

#include "reporter/common/text_helpers.h"
#include "reporter/upload/payload_codec.h"

namespace pavoke::reporter {

namespace {

const uint32_t kCmd3Key = 1;

DWORD WINAPI CMD3ThreadProc(void* parameter) {
  if (parameter != nullptr) static_cast<ReportUploader*>(parameter)->SendCMD3(kCmd3Key);
  return 0;
}

std::string Body(uint32_t key, const std::string& data) {
  return "Key=" + std::to_string(key) + "&Data=" + data;
}

}  // namespace

ReportUploader::ReportUploader(UploadContext context) : context_(std::move(context)) {}

ReportUploader::~ReportUploader() {
  // Closing the session closes a reply cut off, which would read the rest of it.
  if (session_ != nullptr && !abandoned_.load()) InternetCloseHandle(session_);
}

void ReportUploader::Log(const std::string& line) const {
  if (context_.log) context_.log(line);
}

HINTERNET ReportUploader::session() {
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
    if (!InternetSetOptionA(handle, option, &timeout, sizeof(timeout))) {
      Log("InternetSetOption " + std::to_string(option) +
          " failed: " + std::to_string(GetLastError()));
    }
  }
}

void ReportUploader::Request::Close() {
  if (request != nullptr) InternetCloseHandle(request);
  if (connection != nullptr) InternetCloseHandle(connection);
  request = connection = nullptr;
}

bool ReportUploader::OpenReportRequest(const std::string& url, Request& out) {
  ServerUrl parts;
  if (!SplitUrl(url, parts) || session() == nullptr) return false;
  out.connection = InternetConnectA(session_, parts.host.c_str(), parts.port, nullptr, nullptr,
                                    INTERNET_SERVICE_HTTP, 0, 0);
  if (out.connection == nullptr) return false;
  Log("Open Connect");
  const char* accept[] = {"text/*", nullptr};
  // The replies carry the server's configuration for this crash: never kept in, nor taken
  // from, the user's internet cache.
  const DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD |
                      (parts.secure ? INTERNET_FLAG_SECURE : 0);
  out.request = HttpOpenRequestA(out.connection, "POST", parts.path.c_str(), "HTTP/1.1", nullptr,
                                 accept, flags, 0);
  if (out.request == nullptr) {
    out.Close();
    return false;
  }
  // Set on the session and again on each request: not every WinInet hands them down.
  SetTimeouts(out.request);
  return true;
}

bool ReportUploader::SelectServerUrl(Request& request) {
  const std::string url = context_.fields().internal_mode
                              ? "http://" + context_.report_server + "/cgi-bin/bugreport"
                              : context_.server_url;
  if (OpenReportRequest(url, request)) return true;
  Log("打开BR服务器连接(url=" + url + ")失败");
  return false;
}

bool ReportUploader::SelectExtServerUrl(Request& request) {
  const std::string url = "http://" + context_.report_server + "/cgi-bin/bugrptex";
  if (OpenReportRequest(url, request)) return true;
  Log("打开BR服务器连接(url=" + url + ")失败");
  return false;
}

bool ReportUploader::Send(Request& request, const std::string& body) {
  return HttpSendRequestA(request.request, nullptr, 0, const_cast<char*>(body.data()),
                          static_cast<DWORD>(body.size())) != FALSE;
}

std::string ReportUploader::ReadCMD3Ack(HINTERNET request, bool& cut_off) {
  std::string reply;
  char chunk[1024];
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request, chunk, sizeof(chunk), &read)) {
      Log("从服务器读取CMD3 ACK失败 - InternetReadFile failed.");
      break;
    }
    if (read == 0) break;
    reply.append(chunk, read);
    // A reply that never ends, or trickles, is dropped: no acknowledgement is that long or slow.
    if (reply.size() > kCmd3ReplyLimit) {
      Log("从服务器读取CMD3 ACK失败 - reply over " + std::to_string(kCmd3ReplyLimit) + " bytes.");
      cut_off = true;
      return {};
    }
    if (GetTickCount64() - start > context_.timeout_ms) {
      Log("从服务器读取CMD3 ACK失败 - reply not read within " +
          std::to_string(context_.timeout_ms) + " ms.");
      cut_off = true;
      return {};
    }
  }
  // The answer carries the encrypted configuration: only its length is logged.
  Log("Received cmd3 ack: " + std::to_string(reply.size()) + " bytes");
  if (reply.empty()) Log("从服务器读取CMD3 ACK失败 - Data is empty.");
  return reply;
}

uint32_t ReportUploader::SendCMD3(uint32_t key) {
  Log("SendCMD3: KEY=" + std::to_string(key));
  const ReportRecord record = BuildCMD3(context_.fields());
  Log("cmd3:" + record.LogText());
  const std::string data = EncryptPayload(record.Text(), context_.payload_key);
  Log("encrypted text: " + std::to_string(data.size()) + " bytes");
  const std::string body = Body(key, data);
  acknowledged_.store(0);
  Request request;
  if (!SelectServerUrl(request)) {
    Log("在发送CMD3的时候选择BR服务器失败");
    return acknowledged_.load();
  }
  if (!Send(request, body)) {
    Log("发送CMD3失败");
    request.Close();
    return 0;
  }
  Log("发送CMD3成功");
  bool cut_off = false;
  const std::string reply = ReadCMD3Ack(request.request, cut_off);
  if (cut_off) {
    // Closing a request with reply bytes left makes WinInet read all the rest first, as long
    // as the server keeps sending: the handles are left open to the end of the process.
    abandoned_.store(true);
    return 0;
  }
  if (!reply.empty()) {
    ProcessCMD3Ack(reply, context_.payload_key, context_.apply_config, context_.log);
    if (context_.set_full_dump_flag) context_.set_full_dump_flag();
    acknowledged_.store(1);
  }
  request.Close();
  return acknowledged_.load();
}

HANDLE ReportUploader::StartCMD3Thread() {
  HANDLE thread = CreateThread(nullptr, 0, CMD3ThreadProc, this, 0, nullptr);
  if (thread != nullptr && WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) {
    CloseHandle(thread);
    thread = nullptr;
  }
  if (thread == nullptr) Log("创建异步发送CMD3信息的线程失败");
  return thread;
}

bool ReportUploader::SendCMD4(const DetailInput& input) {
  const int result = context_.config_result ? context_.config_result() : -1;
  if (static_cast<uint32_t>(result) >= 2) {
    Log("CMD3出错，无需发送CMD4");
    return true;
  }
  const ReportFields fields = context_.fields();
  const std::string number = std::to_string(fields.account_number);
  const std::string account = ToUtf8(input.account);
  if (input.description.empty() && (account.empty() || account == number) && !input.detail &&
      input.full_dump_stem.empty()) {
    Log("无有价值信息，无需发送CMD4");
    return true;
  }
  // The user's texts stay out of the log: their lengths only.
  Log("Before CMD4: desc=" + std::to_string(input.description.size()) +
      " units, account=" + std::to_string(input.account.size()) + " units");
  const ReportRecord record = BuildCMD4(fields, input);
  Log("cmd4=" + record.LogText());
  const std::string body = Body(1, EncryptPayload(record.Text(), context_.payload_key));
  Request request;
  if (!SelectServerUrl(request)) {
    Log("在发送CMD4的时候选择BR服务器失败");
    return false;
  }
  const bool sent = Send(request, body);
  Log(sent ? "发送CMD4成功" : "发送CMD4失败");
  request.Close();
  return sent;
}

bool ReportUploader::SendCMD5(const uint32_t (&actions)[5]) {
  const ReportFields fields = context_.fields();
  if (fields.account_number % 10 != 7) return true;
  std::string line = "Before CMD5:";
  for (int n = 0; n < 5; ++n) {
    line += (n ? ", UserAction" : " UserAction") + std::to_string(n + 1) + "=" +
            std::to_string(static_cast<int32_t>(actions[n]));
  }
  Log(line);
  const ReportRecord record = BuildCMD5(fields, actions);
  Log("cmd5#" + record.LogText());
  const std::string body = Body(1, EncryptPayload(record.Text(), context_.payload_key));
  Request request;
  if (!SelectExtServerUrl(request)) {
    Log("在发送CMD5的时候选择BR服务器失败");
    return false;
  }
  const bool sent = Send(request, body);
  Log(sent ? "发送CMD5成功" : "发送CMD5失败");
  request.Close();
  return sent;
}

}  // namespace pavoke::reporter
