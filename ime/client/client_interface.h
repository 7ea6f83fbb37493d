// The synchronous client of the converter server: every command makes sure that a server
// runs and holds a session, then travels over one pipe connection. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/commands.pb.h"

namespace sorq {

class IPCClientFactoryInterface;
class ServerLauncherInterface;

class ClientInterface {
 public:
  virtual ~ClientInterface() = default;
  // Not owned.
  virtual void SetIPCClientFactory(IPCClientFactoryInterface* factory) = 0;
  // Owned from now on; the previous launcher is deleted.
  virtual void SetServerLauncher(ServerLauncherInterface* launcher) = 0;
  virtual bool IsRunLevelAllowed() = 0;
  virtual bool EnsureConnection() = 0;
  virtual bool EnsureSession() = 0;
  virtual bool CheckVersionOrRestartServer() = 0;
  virtual bool SendKey(const commands::KeyEvent& key, commands::Output* output) = 0;
  virtual bool TrySendKey(const commands::KeyEvent& key, commands::Output* output) = 0;
  // The entry point of all callers. `output` is meaningful only after true.
  virtual bool SendCommand(const commands::Input* input, commands::Output* output) = 0;
  // Asks the server to end and waits for it; false when no server was reached or it did not
  // end.
  virtual bool Shutdown() = 0;
  virtual void ResetServerInfo() = 0;
  // Whether a server answers, without touching the client's state.
  virtual bool PingServer() = 0;
  virtual bool NoOperation() = 0;
  virtual void set_timeout(int32_t timeout_ms) = 0;
  virtual void SetRestricted(bool restricted) = 0;
  virtual void SetServerPath(const std::string& path) = 0;
  virtual void SetErrorDialogSuppressed(bool suppressed) = 0;
  virtual bool LaunchTool(const std::string& mode, const std::string& extra_argument) = 0;
  // Unused; always false.
  virtual bool ReservedOperation(int32_t argument) = 0;
  virtual bool OpenBrowser(const std::string& url) = 0;
};

}  // namespace sorq
