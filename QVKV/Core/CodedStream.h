// Base-128 varints over a memory range, bounds-checked. Errors are thrown as standard
// exceptions with fixed texts; the store catches them at its edges and logs the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pavoke::qvkv {

class KVBuffer;

size_t varint32Size(uint32_t value);
size_t varint64Size(uint64_t value);

[[noreturn]] void throwMalformedVarint32();

// The varint32 rule over any byte source: the low 32 bits; a longer varint has its further
// bytes read and dropped, and a 10th byte that still continues is malformed.
template <typename NextByte>
int32_t decodeVarint32(NextByte&& next) {
  uint32_t result = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    uint8_t b = next();
    result |= static_cast<uint32_t>(b & 0x7f) << shift;
    if (!(b & 0x80)) return static_cast<int32_t>(result);
  }
  for (int i = 0; i < 5; ++i) {
    if (!(next() & 0x80)) return static_cast<int32_t>(result);
  }
  throwMalformedVarint32();
}

class CodedReader {
 public:
  CodedReader(const void* base, size_t size);

  uint8_t getByte();      // std::out_of_range at the end
  int32_t getVarint32();  // low 32 bits; std::invalid_argument when malformed
  int64_t getVarint64();  // std::invalid_argument when malformed
  bool getBoolean() { return getVarint32() != 0; }
  uint32_t getUInt32() { return static_cast<uint32_t>(getVarint32()); }
  void skip(size_t n);  // std::out_of_range beyond the end, position kept

  size_t position() const { return m_position; }

 private:
  const uint8_t* m_base;
  size_t m_size;
  size_t m_position = 0;
};

class CodedWriter {
 public:
  CodedWriter(void* base, size_t size);

  void putByte(uint8_t value);  // std::out_of_range when full
  void putVarint32(uint32_t value);
  void putVarint64(uint64_t value);
  void putBoolean(bool value) { putByte(value ? 1 : 0); }
  // A varint32 length, then the bytes.
  void putBytes(const KVBuffer& buffer);
  void putText(std::string_view text);
  void skip(size_t n);  // std::out_of_range beyond the end, position moved
  // Back to `position` (at most the current one) after a failed write.
  void rewindTo(size_t position);

  size_t remaining() const { return m_position < m_size ? m_size - m_position : 0; }
  size_t position() const { return m_position; }
  uint8_t* cursor() const { return m_base + m_position; }

 private:
  void putRaw(const void* data, size_t length);

  uint8_t* m_base;
  size_t m_size;
  size_t m_position = 0;
};

}  // namespace pavoke::qvkv
