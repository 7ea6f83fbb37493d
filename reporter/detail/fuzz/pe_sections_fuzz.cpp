// The PE headers of a log-info plug-in: the section table is read within the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "reporter/detail/plugin_gate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t offset = 0x1000;
  if (size >= 4) std::memcpy(&offset, data, 4);
  pavoke::reporter::IsExecutableOffset(data + (size >= 4 ? 4 : 0), size >= 4 ? size - 4 : 0,
                                       offset);
  return 0;
}
