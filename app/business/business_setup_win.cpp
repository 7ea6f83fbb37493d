#include "app/base/install_utils.h"
#include "app/business/business_setup.h"
#include "ime/base/product_paths.h"

namespace pavoke::app {

void InitBusiness(uint64_t uin, bool debug_net, BusinessLogCallback log,
                  BusinessReadyCallback ready) {
  ime::WideString folder = ime::GetDataDirectory();
  if (!folder.empty()) {
    folder.Append(u"business\\");
    folder.CreateDirectories();
  }
  // The library may keep the record's pointers for as long as it runs.
  static const BusinessSetup* setup = nullptr;
  if (setup == nullptr) {
    setup = new BusinessSetup(folder.ToUtf8(), debug_net, uin, GetInstalledVersion().ToUtf8(), log);
  }
  business_initialize(setup->config(), nullptr, ready, nullptr);
}

}  // namespace pavoke::app
