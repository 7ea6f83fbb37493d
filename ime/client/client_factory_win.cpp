#include "ime/client/client_factory.h"

#include "ime/client/client.h"

namespace sorq {

ClientInterface* DefaultClientFactory::NewClient() { return new Client(); }

DefaultClientFactory* DefaultClientFactory::GetDefaultClientFactory() {
  // Made once under the local-static guard; never destroyed.
  static DefaultClientFactory* const factory = new DefaultClientFactory();
  return factory;
}

}  // namespace sorq
