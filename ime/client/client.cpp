/*
 * Carries requests to the converter server over IPC and keeps server, session and protocol version
 * in step with this client. A request goes from SendCommand through EnsureSession and
 * EnsureConnection, which start the server and create a session where needed, then through Call,
 * which does one exchange and records failures in server_status_. That status is the shared state:
 * later steps read it to go on, to rebuild the session or to give up. When the server or the
 * session is lost, a new session is fed the recorded requests before the current one is sent
 * again.
 */
#include "ime/client/client.h"

#include <ios>
#include <ostream>

#include "ime/base/file_stream.h"
#include "ime/base/file_util.h"
#include "ime/base/logging.h"
#include "ime/base/version.h"
#include "ime/client/ipc_client_factory.h"
#include "ime/client/server_launcher_interface.h"
#include "ime/ipc/ipc_client_interface.h"

namespace sorq {
namespace {

constexpr int32_t kDestructorTimeoutMs = 1000;
constexpr size_t kMaxModeLength = 32;

}  // namespace

std::string RedactedText(const commands::Input& input) {
  // The fields are cleared on a copy because history entries passed in here must keep their keys
  // for a later replay.
  commands::Input copy = input;
  copy.clear_key();
  copy.clear_commit();
  copy.clear_text_before_cursor();
  return copy.DebugString();
}

// `platform` must not be null, as it is used without a check. The reply buffer is allocated once
// and shared by Call and PingServer; its size is the longest reply either can take.
Client::Client(IPCClientFactoryInterface* factory, ServerLauncherInterface* launcher,
               std::unique_ptr<ClientPlatform> platform)
    : factory_(factory),
      launcher_(launcher),
      platform_(std::move(platform)),
      reply_(kReplyBufferSize) {}

// Without a session nothing is sent. With one, the factory is used once more, so it must outlive
// the client.
Client::~Client() {
  set_timeout(kDestructorTimeoutMs);
  DeleteSession();
}

void Client::SetIPCClientFactory(IPCClientFactoryInterface* factory) { factory_ = factory; }

void Client::SetServerLauncher(ServerLauncherInterface* launcher) { launcher_.reset(launcher); }

bool Client::IsRunLevelAllowed() { return platform_->GetRunLevel() <= 1; }

void Client::set_timeout(int32_t timeout_ms) { timeout_ms_ = timeout_ms; }

void Client::SetRestricted(bool restricted) {
  if (launcher_) launcher_->SetRestricted(restricted);
}

void Client::SetServerPath(const std::string& path) {
  if (launcher_) launcher_->SetServerPath(path);
}

void Client::SetErrorDialogSuppressed(bool suppressed) {
  if (launcher_) launcher_->SetErrorDialogSuppressed(suppressed);
}

// Lets a client in SERVER_FATAL try again, since EnsureConnection starts the server for an unknown
// status. The session number and the history stay; the old number is replaced when EnsureSession
// creates a new session.
void Client::ResetServerInfo() {
  server_status_ = SERVER_UNKNOWN;
  server_protocol_version_ = 0;
  server_process_id_ = 0;
}

bool Client::ReservedOperation(int32_t /*argument*/) { return false; }

std::string Client::ServerPath() const { return launcher_ ? launcher_->ServerPath() : ""; }

// Does one exchange over a connection of its own. Success leaves server_status_ alone, and so do
// some failures, so callers need both the return value and the status.
bool Client::Call(const commands::Input& input, commands::Output* output) {
  VLOG(2) << "commands::Input: " << std::endl << RedactedText(input);
  last_call_connected_ = false;
  // Relies on the order of the enum: from SERVER_TIMEOUT upwards no further exchange is tried. The
  // version fields then still describe an earlier exchange.
  if (server_status_ >= SERVER_TIMEOUT) {
    LOG(ERROR) << "Don't repat the same status: " << server_status_;
    return false;
  }
  if (factory_ == nullptr) return false;

  std::string request;
  input.SerializePartialToString(&request);
  std::unique_ptr<IPCClientInterface> ipc(factory_->NewClient(kServerIPCName, ServerPath()));
  // The client's own values stand until a connected server's key record replaces them.
  server_protocol_version_ = kIPCProtocolVersion;
  server_product_version_ = kImeVersion;
  server_process_id_ = 0;
  if (!ipc) {
    LOG(ERROR) << "Cannot make client object";
    server_status_ = SERVER_FATAL;
    return false;
  }
  if (!ipc->Connected()) {
    LOG(ERROR) << "Connection failure to " << kServerIPCName;
    if (server_status_ != SERVER_UNKNOWN) server_status_ = SERVER_SHUTDOWN;
    return false;
  }
  last_call_connected_ = true;
  server_protocol_version_ = ipc->GetServerProtocolVersion();
  server_product_version_ = ipc->GetServerProductVersion();
  server_process_id_ = ipc->GetServerProcessId();
  // A server of another protocol version is sent nothing. The callers judge the recorded version
  // themselves: CallAndCheckProtocol turns it into SERVER_VERSION_MISMATCH, while
  // CheckVersionOrRestartServerInternal may replace the server.
  if (server_protocol_version_ != kIPCProtocolVersion) {
    LOG(ERROR) << "Server version mismatch. skipped to update the status here";
    return false;
  }

  // Goes in as the room in the buffer and comes back as the length of the reply.
  size_t size = reply_.size();
  if (!ipc->Call(request.data(), request.size(), reply_.data(), &size, timeout_ms_)) {
    LOG(ERROR) << "Call failure";
    switch (ipc->GetLastCallError()) {
      case IPC_TIMEOUT_ERROR:
        server_status_ = SERVER_TIMEOUT;
        break;
      case IPC_BROKEN_MESSAGE:
        // A reply too long for the buffer is as unusable as one that does not parse.
        server_status_ = SERVER_BROKEN_MESSAGE;
        break;
      default:
        // Any other failure counts as a lost server, which lets SendCommand start it again and
        // replay.
        server_status_ = SERVER_SHUTDOWN;
        break;
    }
    return false;
  }

  output->Clear();
  if (!output->ParseFromArray(reply_.data(), static_cast<int>(size))) {
    LOG(ERROR) << "Parse failure of the result of the request:";
    server_status_ = SERVER_BROKEN_MESSAGE;
    return false;
  }
  VLOG(2) << "commands::Output: " << std::endl << output->DebugString();
  return true;
}

bool Client::CallSimpleCommand(commands::Input::CommandType type) {
  commands::Input input;
  input.set_id(session_id_);
  input.set_type(type);
  commands::Output output;
  return Call(input, &output);
}

bool Client::CallAndCheckProtocol(const commands::Input& input, commands::Output* output) {
  if (Call(input, output)) return true;
  if (server_protocol_version_ != kIPCProtocolVersion) {
    LOG(ERROR) << "version mismatch: " << server_protocol_version_ << " " << kIPCProtocolVersion;
    server_status_ = SERVER_VERSION_MISMATCH;
  }
  return false;
}

// Acts on the recorded status and contacts no server unless one has to be started. A time-out,
// version mismatch or broken message is reported to the launcher once and then becomes
// SERVER_FATAL, so later calls fail without another report.
bool Client::EnsureConnection() {
  switch (server_status_) {
    case SERVER_UNKNOWN:
    case SERVER_SHUTDOWN:
      if (StartServer()) {
        // A session from before the start is not relied on; this status makes EnsureSession create
        // a new one.
        server_status_ = SERVER_INVALID_SESSION;
        return true;
      }
      LOG(ERROR) << "Cannot start server";
      if (launcher_) launcher_->OnFatal(ServerLauncherInterface::SERVER_FATAL);
      server_status_ = SERVER_FATAL;
      return false;
    case SERVER_INVALID_SESSION:
    case SERVER_OK:
      return true;
    case SERVER_TIMEOUT:
      if (launcher_) launcher_->OnFatal(ServerLauncherInterface::SERVER_TIMEOUT);
      server_status_ = SERVER_FATAL;
      return false;
    case SERVER_VERSION_MISMATCH:
      if (launcher_) launcher_->OnFatal(ServerLauncherInterface::SERVER_VERSION_MISMATCH);
      server_status_ = SERVER_FATAL;
      return false;
    case SERVER_BROKEN_MESSAGE:
      if (launcher_) launcher_->OnFatal(ServerLauncherInterface::SERVER_BROKEN_MESSAGE);
      server_status_ = SERVER_FATAL;
      return false;
    case SERVER_FATAL:
      return false;
    default:
      LOG(ERROR) << "Unknown status: " << server_status_;
      return true;
  }
}

// Without a launcher the server is taken to be running, and the next Call finds out. A refusal
// during an update makes EnsureConnection end in SERVER_FATAL.
bool Client::StartServer() {
  if (platform_->IsUpdating()) {
    LOG(ERROR) << "updating,stop StartServer";
    return false;
  }
  if (!launcher_) return true;
  return launcher_->StartServer(this);
}

bool Client::EnsureSession() {
  if (!EnsureConnection()) return false;
  if (server_status_ == SERVER_OK) return true;
  if (CreateSession()) {
    server_status_ = SERVER_OK;
    return true;
  }
  LOG(ERROR) << "CreateSession failed";
  // Called for its effect, not its result: it reports a fatal status, or restarts a server lost
  // during CreateSession so that the next request finds it running.
  EnsureConnection();
  return false;
}

bool Client::CreateSession() {
  // 0 stands for no session, so a failure below leaves no old number behind for DeleteSession to
  // send.
  session_id_ = 0;
  commands::Input input;
  input.set_type(commands::Input::CREATE_SESSION);
  commands::ApplicationInfo* info = input.mutable_application_info();
  info->set_process_id(platform_->CurrentProcessId());
  info->set_thread_id(platform_->CurrentThreadId());
  commands::Output output;
  if (!CheckVersionOrRestartServerInternal(input, &output)) {
    LOG(ERROR) << "CheckVersionOrRestartServer() failed";
    return false;
  }
  if (output.error_code() != commands::Output::SESSION_SUCCESS) {
    LOG(ERROR) << "Server returns an error";
    server_status_ = SERVER_INVALID_SESSION;
    return false;
  }
  session_id_ = output.id();
  return true;
}

bool Client::DeleteSession() {
  if (session_id_ == 0) return true;
  commands::Input input;
  input.set_type(commands::Input::DELETE_SESSION);
  input.set_id(session_id_);
  input.mutable_application_info()->set_process_id(platform_->CurrentProcessId());
  commands::Output output;
  if (!Call(input, &output)) {
    LOG(ERROR) << "DeleteSession failed";
    return false;
  }
  session_id_ = 0;
  return true;
}

// Sends `input` and replaces an older server at most once. With client protocol 3 and server
// protocol 2, the first trial fails in Call, the server is terminated and started again, and the
// second trial repeats the request. If that server also reports 2, the method gives up.
bool Client::CheckVersionOrRestartServerInternal(const commands::Input& input,
                                                 commands::Output* output) {
  for (int trial = 0; trial < 2; ++trial) {
    const bool ok = Call(input, output);
    if (!ok && server_protocol_version_ > kIPCProtocolVersion) {
      LOG(ERROR) << "Server version is newer than client version.";
      server_status_ = SERVER_VERSION_MISMATCH;
      return false;
    }
    const bool older = Version::CompareVersion(server_product_version_, kImeVersion);
    if (ok && !older) return true;
    // With equal protocols a failed exchange is no reason to replace the server. A failed
    // connection ends here too, because Call fills in the client's own version before connecting.
    if (!ok && server_protocol_version_ == kIPCProtocolVersion) {
      LOG(ERROR) << "Call() failed";
      return false;
    }
    LOG(WARNING) << "Version Mismatch: " << server_product_version_ << " " << kImeVersion << " "
                 << server_protocol_version_ << " " << kIPCProtocolVersion << " " << trial;
    if (trial > 0) {
      LOG(ERROR) << "Server version mismatch even after server reboot";
      server_status_ = SERVER_BROKEN_MESSAGE;
      return false;
    }

    // Only a server that has just answered is asked to leave; one with another protocol version
    // would not be sent the request by Call.
    bool shut_down = false;
    if (ok) {
      // An older server that answers is asked to leave first.
      shut_down = Shutdown();
      if (!shut_down) LOG(ERROR) << "Shutdown command failed";
    }
    if (!shut_down) {
      if (!launcher_ || !launcher_->ForceTerminateProcess(kServerIPCName)) {
        LOG(ERROR) << "ForceTerminateProcess failed";
        server_status_ = SERVER_BROKEN_MESSAGE;
        return false;
      }
      if (!launcher_->WaitForServerExit(server_process_id_)) {
        LOG(ERROR) << "Cannot terminate server process";
      }
    }

    // Without this reset EnsureConnection could accept the old status and start nothing.
    server_status_ = SERVER_UNKNOWN;
    if (!EnsureConnection()) {
      // Replaces the SERVER_FATAL just set, so the next EnsureConnection reports the version
      // mismatch to the launcher.
      server_status_ = SERVER_VERSION_MISMATCH;
      LOG(ERROR) << "Ensure Connection failed";
      return false;
    }
  }
  return false;
}

// True means that a server can be used, not that the check itself passed. If none is running at
// first, the request fails to connect, and EnsureConnection then starts the server and gives true.
bool Client::CheckVersionOrRestartServer() {
  commands::Input input;
  input.set_type(commands::Input::NO_OPERATION);
  commands::Output output;
  if (CheckVersionOrRestartServerInternal(input, &output)) return true;
  LOG(ERROR) << "CheckVersionOrRestartServerInternal failed";
  if (EnsureConnection()) return true;
  LOG(ERROR) << "EnsureConnection failed";
  return false;
}

bool Client::SendCommand(const commands::Input* request, commands::Output* output) {
  if (request == nullptr || output == nullptr) return false;
  commands::Input input = *request;
  bool session_ensured = false;
  // These two requests must not start a server or create a session just to end it, so they also
  // get no recovery below.
  if (input.type() != commands::Input::RESET_SESSION && input.type() != commands::Input::SHUTDOWN) {
    if (!EnsureSession()) {
      LOG(ERROR) << "EnsureSession failed";
      return false;
    }
    session_ensured = true;
  }

  input.set_id(session_id_);
  output->set_id(0);
  bool ok = CallAndCheckProtocol(input, output);
  if (!ok) {
    LOG(ERROR) << "Call command failed";
  } else if (output->id() != input.id()) {
    LOG(ERROR) << "Session id is void. re-issue session id. outputid: " << output->id()
               << "inputid: " << input.id() << "type: " << input.type();
    // A reply under another number means that the server does not hold this session; the status
    // leads into the recovery below.
    server_status_ = SERVER_INVALID_SESSION;
    ok = false;
  }

  // Not retried here: the next request's EnsureConnection reports the status to the launcher.
  if (server_status_ >= SERVER_TIMEOUT) return false;

  if (server_status_ == SERVER_SHUTDOWN || server_status_ == SERVER_INVALID_SESSION) {
    if (!session_ensured || !EnsureSession()) {
      LOG(ERROR) << "EnsureSession failed: " << server_status_;
      return false;
    }
    // The replay must come before the request, which builds on the state the earlier ones left in
    // the lost session.
    ReplayHistory();
    input.set_id(session_id_);
    if (!CallAndCheckProtocol(input, output)) {
      // Added so that the file written next also shows the request that failed.
      history_.push_back(input);
      DumpLastQueries();
      return false;
    }
    ok = true;
  }

  // A failed exchange that left the status alone is still a failure, and is not replayed.
  if (!ok) return false;
  if (history_.size() < kMaxHistorySize) history_.push_back(input);
  // Such a reply empties the history, this key included, so a later replay covers only what
  // followed it.
  if (input.type() == commands::Input::SEND_KEY && output->has_candidatedata()) {
    history_.clear();
  }
  return true;
}

// Uses Call rather than SendCommand, so replayed requests are neither recorded again nor able to
// start another recovery. Their replies are dropped, and the first failure ends the replay.
void Client::ReplayHistory() {
  // A full history may lack later requests, so it is dropped instead of replayed: 511 entries are
  // played, 512 are not.
  if (history_.size() >= kMaxHistorySize) {
    history_.clear();
    return;
  }
  VLOG(1) << "Playback history: size=" << history_.size();
  for (commands::Input& input : history_) {
    input.set_id(session_id_);
    commands::Output output;
    if (!Call(input, &output)) {
      LOG(ERROR) << "playback history failed: " << RedactedText(input);
      break;
    }
  }
}

void Client::DumpLastQueries() {
  LOG(ERROR) << "The playback history looks like a query of death";
  WriteHistoryFile(kQueryOfDeathFile, "Query of Death");
  // Emptied so that the next recovery does not send the same requests to a new server.
  history_.clear();
}

// Appends to the file. With no profile folder, or when the file does not open, it returns without
// writing or logging.
void Client::WriteHistoryFile(const std::string& file_name, const std::string& label) {
  const std::string folder = platform_->ProfileFolder();
  if (folder.empty()) return;
  OutputFileStream stream(FileUtil::JoinPath({folder, file_name}), std::ios_base::app);
  if (!stream) return;
  stream << "---- Start history snapshot for " << label << "\n";
  stream << "Created at " << Logging::LineHeader() << "\n";
  stream << "Version " << kImeVersion << "\n";
  for (const commands::Input& input : history_) stream << RedactedText(input);
  stream << "---- End history snapshot for " << label << "\n";
}

bool Client::Shutdown() {
  // The result is ignored because a server may exit before it replies. What counts is that one was
  // reached and, with a launcher, that its process ended.
  CallSimpleCommand(commands::Input::SHUTDOWN);
  if (!last_call_connected_) {
    LOG(ERROR) << "Cannot shutdown the server: no server was reached";
    return false;
  }
  if (launcher_ && !launcher_->WaitForServerExit(server_process_id_)) {
    LOG(ERROR) << "Cannot shutdown the server";
    return false;
  }
  return true;
}

bool Client::NoOperation() { return CallSimpleCommand(commands::Input::NO_OPERATION); }

// Bypasses Call, so it works in any status and leaves the status and version fields untouched. Any
// reply counts as success; it is not parsed, nor is the protocol version compared.
bool Client::PingServer() {
  if (factory_ == nullptr) return false;
  commands::Input input;
  input.set_type(commands::Input::NO_OPERATION);
  input.set_id(session_id_);
  std::string request;
  input.SerializePartialToString(&request);
  std::unique_ptr<IPCClientInterface> ipc(factory_->NewClient(kServerIPCName, ServerPath()));
  if (!ipc) {
    LOG(ERROR) << "Cannot make client object";
    return false;
  }
  if (!ipc->Connected()) {
    LOG(ERROR) << "Connection failure to " << kServerIPCName;
    return false;
  }
  size_t size = reply_.size();
  if (!ipc->Call(request.data(), request.size(), reply_.data(), &size, timeout_ms_)) {
    LOG(ERROR) << "IPCClient::Call failed: " << ipc->GetLastCallError();
    return false;
  }
  return true;
}

bool Client::SendKey(const commands::KeyEvent& key, commands::Output* output) {
  commands::Input input;
  input.set_type(commands::Input::SEND_KEY);
  input.mutable_application_info()->set_process_id(platform_->CurrentProcessId());
  *input.mutable_key() = key;
  return SendCommand(&input, output);
}

bool Client::TrySendKey(const commands::KeyEvent& key, commands::Output* output) {
  return SendKey(key, output);
}

bool Client::LaunchTool(const std::string& mode, const std::string& extra_argument) {
  if (!IsRunLevelAllowed()) return false;
  // Accepts 1 to 31 characters.
  if (mode.empty() || mode.size() >= kMaxModeLength) {
    LOG(ERROR) << "Invalid mode: " << mode;
    return false;
  }
  if (mode == "administration_dialog") {
    // The "runas" verb asks Windows for elevation, which a plain process start does not. The path
    // is quoted because it may contain blanks, and `extra_argument` is not passed on here.
    return platform_->ShellOpenInSystemFolder("runas", "\"" + platform_->ToolPath() + "\"",
                                              "--mode=administration_dialog");
  }
  std::string arguments = "--mode=" + mode;
  if (!extra_argument.empty()) arguments += " " + extra_argument;
  const std::string program = FileUtil::JoinPath({platform_->ServerFolder(), "pavoke_tool.exe"});
  if (!platform_->SpawnProcess(program, arguments)) {
    LOG(ERROR) << "Cannot execute: pavoke_tool.exe " << arguments;
    return false;
  }
  return true;
}

bool Client::OpenBrowser(const std::string& url) {
  if (!IsRunLevelAllowed()) return false;
  if (!platform_->OpenBrowser(url)) {
    LOG(ERROR) << "Process::OpenBrowser failed.";
    return false;
  }
  return true;
}

}  // namespace sorq
