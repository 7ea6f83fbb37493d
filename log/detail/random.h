// Random bytes from the system's cryptographic source.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kesk::qlog::detail {

bool SystemRandomBytes(uint8_t* out, size_t len);

}  // namespace kesk::qlog::detail
