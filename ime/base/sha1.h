// SHA-1 digest (FIPS 180-4).
#pragma once

#include <cstddef>
#include <string>

namespace sorq {

// The 20-byte digest of size bytes at data (size may be 0). Keeps no state, cannot fail.
std::string Sha1Digest(const void* data, size_t size);

}  // namespace sorq
