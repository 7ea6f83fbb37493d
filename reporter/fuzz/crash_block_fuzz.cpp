// A crash block copied out of a crashed process: the first byte picks the layout, the rest is
// the copy. An accepted copy reads every field and string within its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "reporter/core/crash_block_copy.h"

using namespace pavoke::reporter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const BlockLayout layout = data[0] & 1 ? BlockLayout::k32 : BlockLayout::k64;
  const auto copy = CrashBlockCopy::Take(layout, std::vector<uint8_t>(data + 1, data + size));
  if (!copy) return 0;
  if (copy->size() != size - 1 || copy->size() < FixedBlockSize(layout)) abort();
  for (BlockString s :
       {BlockString::kAppName, BlockString::kDisplayName, BlockString::kRestartProgram,
        BlockString::kRestartCommandLine, BlockString::kModulePath}) {
    if (copy->String(s).size() > copy->size() / 2) abort();
  }
  if (copy->LogInfoModule().size() > kLogInfoModuleUnits) abort();
  if (copy->AccountText().size() > kAccountTextUnits) abort();
  if (copy->ToolVersion().size() > kToolVersionChars) abort();
  copy->Word(field::kMemoryRangeList);
  copy->U8(field::kCrashInfoTimeBit);
  return 0;
}
