/*
 * Undoes and produces the compressed streams of a package: a positional xor over the bytes, and
 * zlib calls that accept only an exact length or a bounded one.
 */
#include "ui/UiLib/Core/resources/detail/package_codec.h"

#include <zlib.h>

#include <climits>

namespace zp::detail {

// Positions count from the start of data, so a stream must be passed whole: byte 0 is xor-ed with
// 0x5B, byte 1 with 0xF8.
void Transform(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    data[i] ^= static_cast<uint8_t>(0x5B + i * 0x9D + (i >> 8));
  }
}

bool InflateExact(const uint8_t* packed, size_t packed_size, uint8_t* out, size_t size) {
  if (packed_size > UINT_MAX || size > UINT_MAX) return false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(packed);
  z.avail_in = static_cast<uInt>(packed_size);
  // One byte more than expected, so that a stream holding more data is told apart.
  uint8_t spare = 0;
  z.next_out = size ? out : &spare;
  z.avail_out = static_cast<uInt>(size ? size : 1);
  int rc = inflate(&z, Z_FINISH);
  // The output is full but the stream has not ended. With size 4 and five bytes packed, the spare
  // takes the fifth, total_out becomes 5 and the result is false.
  if (rc == Z_BUF_ERROR && z.total_out == size && size != 0) {
    z.next_out = &spare;
    z.avail_out = 1;
    rc = inflate(&z, Z_FINISH);
  }
  const bool ok = rc == Z_STREAM_END && z.total_out == size;
  inflateEnd(&z);
  return ok;
}

bool CompressInto(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out) {
  out.resize(limit);
  uLongf length = static_cast<uLongf>(limit);
  if (limit == 0 || compress(out.data(), &length, data, static_cast<uLong>(size)) != Z_OK) {
    out.clear();
    return false;
  }
  out.resize(length);
  return true;
}

}  // namespace zp::detail
