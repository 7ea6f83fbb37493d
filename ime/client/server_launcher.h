// Starts the converter server in a sandbox, waits until it answers, ends a server that has
// to be replaced, and reports fatal conditions through the tool's error dialog. Windows
// build only (the type texts are portable).
#pragma once

#include <string>

#include "ime/client/server_launcher_interface.h"

namespace sorq {

class ServerLauncher : public ServerLauncherInterface {
 public:
  explicit ServerLauncher(std::string server_path);

  // Runs on the caller's thread: up to 20000 ms for the ready event, then up to 20 pings one
  // second apart.
  bool StartServer(ClientInterface* client) override;
  bool ForceTerminateProcess(const std::string& name) override;
  bool WaitForServerExit(uint32_t process_id) override;
  void OnFatal(int32_t type) override;
  void SetServerPath(const std::string& path) override { server_path_ = path; }
  const std::string& ServerPath() const override { return server_path_; }
  void SetRestricted(bool restricted) override { restricted_ = restricted; }
  void SetErrorDialogSuppressed(bool suppressed) override { suppress_error_dialog_ = suppressed; }

 private:
  std::string server_path_;
  bool restricted_ = false;
  bool suppress_error_dialog_ = false;
};

// "server_timeout", ..., "server_fatal"; null for any other value.
const char* ServerErrorTypeText(int32_t type);

}  // namespace sorq
