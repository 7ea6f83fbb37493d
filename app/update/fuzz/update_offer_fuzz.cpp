// A features reply of any bytes; the seeds hold offers whose "win_config" text the fuzzer can
// vary inside its string.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/update/update_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto offer =
      pavoke::app::ParseUpdateOffer(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)offer;
  return 0;
}
