// A dictionary-list reply's item count, taken without parsing the items: a reply that parses
// whole fits exactly when it has no more items than the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/DictUpdate/dict_update_mgr.h"
#include "protocol/update.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kLimit = 3;
  const char* bytes = reinterpret_cast<const char*>(data);
  const int32_t length = static_cast<int32_t>(size);
  const bool fits = pavoke::app::DictUpdateMgr::ListReplyFits(bytes, length, kLimit);
  pavoke::update::GetImeDictListConfigResp reply;
  if (reply.ParseFromArray(bytes, length) &&
      fits != (reply.dictitemlist_size() <= static_cast<int>(kLimit))) {
    abort();
  }
  return 0;
}
