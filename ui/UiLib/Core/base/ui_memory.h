// The engine's buffer growth.
#pragma once

#include <cstddef>

namespace UiLib {

// Grows `block` to `bytes` with the C run time's reallocation, or allocates a new block when
// `block` is null. Null when the memory cannot be had; `block` is then still valid.
void* ReallocOrAlloc(void* block, size_t bytes);

}  // namespace UiLib
