// Starts the converter server when the client finds none, ends one that has to be replaced,
// and turns the client's fatal conditions into the input method's error dialog.
#pragma once

#include <cstdint>
#include <string>

namespace sorq {

class ClientInterface;

class ServerLauncherInterface {
 public:
  // The error types of OnFatal; each has a text handed to the tool.
  enum ServerErrorType : int32_t {
    SERVER_TIMEOUT = 0,           // "server_timeout"
    SERVER_BROKEN_MESSAGE = 1,    // "server_broken_message"
    SERVER_VERSION_MISMATCH = 2,  // "server_version_mismatch"
    SERVER_SHUTDOWN = 3,          // "server_shutdown"
    SERVER_FATAL = 4,             // "server_fatal"
  };

  // True when a server answers `client`'s ping, already or after starting one.
  virtual bool StartServer(ClientInterface* client) = 0;
  // Ends the server that serves the pipe of `name`, after checking that it runs the server
  // program. True also when no server runs.
  virtual bool ForceTerminateProcess(const std::string& name) = 0;
  // False only when the process still runs after 10000 ms (or cannot be watched).
  virtual bool WaitForServerExit(uint32_t process_id) = 0;
  // Logs the type and, unless dialogs are suppressed, starts the tool's error dialog. Values
  // outside ServerErrorType are logged only.
  virtual void OnFatal(int32_t type) = 0;
  virtual void SetServerPath(const std::string& path) = 0;
  virtual const std::string& ServerPath() const = 0;
  virtual void SetRestricted(bool restricted) = 0;
  virtual void SetErrorDialogSuppressed(bool suppressed) = 0;
  virtual ~ServerLauncherInterface() = default;
};

}  // namespace sorq
