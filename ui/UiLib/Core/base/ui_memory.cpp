/*
 * Grows raw blocks with malloc or realloc, so free releases them.
 */
#include "ui/UiLib/Core/base/ui_memory.h"

#include <cstdlib>

namespace UiLib {

void* ReallocOrAlloc(void* block, size_t bytes) {
  return block == nullptr ? std::malloc(bytes) : std::realloc(block, bytes);
}

}  // namespace UiLib
