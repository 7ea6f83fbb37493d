// Makes the converter-server client; the event hub gets the process's one client here.
#pragma once

#include "ime/client/client_interface.h"

namespace sorq {

class ClientFactoryInterface {
 public:
  virtual ~ClientFactoryInterface() = default;
  // A new client, owned by the caller.
  virtual ClientInterface* NewClient() = 0;
};

// Makes Client objects with their default settings. Windows build only.
class DefaultClientFactory : public ClientFactoryInterface {
 public:
  ClientInterface* NewClient() override;

  // The process-wide factory, made on first use from any thread and kept until the process
  // ends.
  static DefaultClientFactory* GetDefaultClientFactory();
};

}  // namespace sorq
