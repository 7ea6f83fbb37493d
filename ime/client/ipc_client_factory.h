// Makes one pipe client per exchange for the converter-server client.
#pragma once

#include <string>

#include "ime/ipc/ipc_client_interface.h"

namespace sorq {

class IPCClientFactoryInterface {
 public:
  virtual ~IPCClientFactoryInterface() = default;
  // A new client, owned by the caller, connected or not (ask Connected()). Without an
  // expected server path no server passes the server check.
  virtual IPCClientInterface* NewClient(const std::string& name) = 0;
  // The pipe's server process must run `server_path`.
  virtual IPCClientInterface* NewClient(const std::string& name,
                                        const std::string& server_path) = 0;
};

// Makes IPCClient objects. Windows build only.
class IPCClientFactory : public IPCClientFactoryInterface {
 public:
  IPCClientInterface* NewClient(const std::string& name) override;
  IPCClientInterface* NewClient(const std::string& name, const std::string& server_path) override;

  // The process-wide factory, made on first use from any thread and kept until the process
  // ends.
  static IPCClientFactory* GetIPCClientFactory();
};

}  // namespace sorq
