// What the package reader and writer share beyond the header: little-endian fields, the
// byte transform of compressed streams, and zlib with the bounds a damaged package needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zp::detail {

inline uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint64_t Le64(const uint8_t* p) { return Le32(p) | uint64_t{Le32(p + 4)} << 32; }
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put64(uint8_t* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v));
  Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Deflate never expands data more than about 1032 to 1; a stream that claims more is
// damaged and is refused before its output is allocated.
inline bool PlausibleInflate(uint64_t packed, uint64_t size) { return size <= packed * 1032 + 64; }

// The step applied to every compressed stream of entry data (not to raw chunks, stored
// entries or the tables). Each byte is xor-ed with a value of its position, so the step is
// its own inverse and keeps the length.
void Transform(uint8_t* data, size_t size);

// Inflates a zlib stream into exactly `size` bytes; false on any error or another length.
bool InflateExact(const uint8_t* packed, size_t packed_size, uint8_t* out, size_t size);

// zlib's compress at the default level into at most `limit` bytes; false when it does not
// fit (or fails).
bool CompressInto(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out);

}  // namespace zp::detail
