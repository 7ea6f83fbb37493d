// The converter-server client (see client_interface.h). The event hub keeps one for the
// process lifetime; every call runs on the UI thread.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ime/client/client_interface.h"
#include "ime/client/client_platform.h"

namespace sorq {

class IPCClientFactoryInterface;
class ServerLauncherInterface;

inline constexpr char kServerIPCName[] = "session";
inline constexpr uint32_t kIPCProtocolVersion = 3;
inline constexpr size_t kReplyBufferSize = 262144;
inline constexpr int32_t kDefaultCallTimeoutMs = 500;
inline constexpr size_t kMaxHistorySize = 512;
inline constexpr char kQueryOfDeathFile[] = "query_of_death.log";

class Client : public ClientInterface {
 public:
  enum ServerStatus : int32_t {
    SERVER_UNKNOWN = 0,
    SERVER_SHUTDOWN = 1,         // gone
    SERVER_INVALID_SESSION = 2,  // running, no valid session
    SERVER_OK = 3,               // session established
    SERVER_TIMEOUT = 4,
    SERVER_VERSION_MISMATCH = 5,
    SERVER_BROKEN_MESSAGE = 6,
    SERVER_FATAL = 7,
  };

  // The process-wide IPC client factory, a server launcher for SystemUtil::GetServerPath()
  // and the system's platform. Windows build only.
  Client();
  // `factory` is not owned; `launcher` is (either may be null).
  Client(IPCClientFactoryInterface* factory, ServerLauncherInterface* launcher,
         std::unique_ptr<ClientPlatform> platform);
  // Ends the session with a 1000 ms time-out.
  ~Client() override;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void SetIPCClientFactory(IPCClientFactoryInterface* factory) override;
  void SetServerLauncher(ServerLauncherInterface* launcher) override;
  bool IsRunLevelAllowed() override;
  bool EnsureConnection() override;
  bool EnsureSession() override;
  bool CheckVersionOrRestartServer() override;
  bool SendKey(const commands::KeyEvent& key, commands::Output* output) override;
  bool TrySendKey(const commands::KeyEvent& key, commands::Output* output) override;
  bool SendCommand(const commands::Input* input, commands::Output* output) override;
  bool Shutdown() override;
  void ResetServerInfo() override;
  bool PingServer() override;
  bool NoOperation() override;
  void set_timeout(int32_t timeout_ms) override;
  void SetRestricted(bool restricted) override;
  void SetServerPath(const std::string& path) override;
  void SetErrorDialogSuppressed(bool suppressed) override;
  bool LaunchTool(const std::string& mode, const std::string& extra_argument) override;
  bool ReservedOperation(int32_t argument) override;
  bool OpenBrowser(const std::string& url) override;

  int32_t server_status() const { return server_status_; }
  uint64_t session_id() const { return session_id_; }
  size_t history_size() const { return history_.size(); }

 private:
  bool Call(const commands::Input& input, commands::Output* output);
  bool CallSimpleCommand(commands::Input::CommandType type);
  bool CallAndCheckProtocol(const commands::Input& input, commands::Output* output);
  bool StartServer();
  bool CreateSession();
  bool DeleteSession();
  bool CheckVersionOrRestartServerInternal(const commands::Input& input, commands::Output* output);
  void ReplayHistory();
  void DumpLastQueries();
  void WriteHistoryFile(const std::string& file_name, const std::string& label);
  std::string ServerPath() const;

  uint64_t session_id_ = 0;
  IPCClientFactoryInterface* factory_;
  std::unique_ptr<ServerLauncherInterface> launcher_;
  std::unique_ptr<ClientPlatform> platform_;
  std::vector<char> reply_;
  int32_t timeout_ms_ = kDefaultCallTimeoutMs;
  int32_t server_status_ = SERVER_UNKNOWN;
  uint32_t server_protocol_version_ = 0;
  uint32_t server_process_id_ = 0;
  std::string server_product_version_;
  // Whether the last exchange reached a connected server.
  bool last_call_connected_ = false;
  std::list<commands::Input> history_;
};

// The text form of a request with whatever the user typed (keys, committed words, the text
// before the cursor) left out, for logs and the history file.
std::string RedactedText(const commands::Input& input);

}  // namespace sorq
