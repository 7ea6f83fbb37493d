/*
 * Cuts a packaged path at its first "\Packages\": "C:\A\Local\Packages\p\AC" becomes
 * "C:\A\LocalLow".
 */
#include "ime/base/system_util_p.h"

namespace sorq::detail {

std::u16string LocalLowFromPackagedLocalAppData(const std::u16string& local_app_data) {
  const size_t at = local_app_data.find(u"\\Packages\\");
  if (at == std::u16string::npos) return {};
  return local_app_data.substr(0, at) + u"Low";
}

}  // namespace sorq::detail
