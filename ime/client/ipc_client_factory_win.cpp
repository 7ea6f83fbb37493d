/*
 * Makes the real pipe clients, a fresh heap object per call that the caller must delete, and holds
 * the one factory that Client's default constructor picks up.
 */
#include "ime/client/ipc_client_factory.h"

#include "ime/ipc/ipc_client.h"

namespace sorq {

IPCClientInterface* IPCClientFactory::NewClient(const std::string& name) {
  return new IPCClient(name);
}

IPCClientInterface* IPCClientFactory::NewClient(const std::string& name,
                                                const std::string& server_path) {
  return new IPCClient(name, server_path);
}

IPCClientFactory* IPCClientFactory::GetIPCClientFactory() {
  // Made once under the local-static guard; never destroyed.
  static IPCClientFactory* const factory = new IPCClientFactory();
  return factory;
}

}  // namespace sorq
