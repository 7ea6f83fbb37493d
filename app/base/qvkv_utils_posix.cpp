#include "app/base/qvkv_utils.h"

namespace pavoke::app::detail {

// No structured exceptions here: the store's own failures are results, not faults.
qvkv::QVKV* OpenStoreGuarded(const std::string& id, const std::string& key) {
  return qvkv::QVKV::qvkvWithID(id, qvkv::QVKV_MULTI_PROCESS, &key);
}

}  // namespace pavoke::app::detail
