/*
 * Reads and writes varints, raw bytes and length-prefixed data over a caller's memory range, which
 * is neither copied nor owned. Single bytes pass through getByte and putByte, which check the
 * bound before moving, and putRaw checks a whole run at once. A multi-byte item that fails midway
 * leaves the position after the bytes already handled, so a writer goes back with rewindTo.
 */
#include "QVKV/Core/CodedStream.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "QVKV/Core/KVBuffer.h"

namespace pavoke::qvkv {

size_t varint32Size(uint32_t value) {
  if (value < (1u << 7)) return 1;
  if (value < (1u << 14)) return 2;
  if (value < (1u << 21)) return 3;
  if (value < (1u << 28)) return 4;
  return 5;
}

// One byte for each started group of 7 bits, and one byte for zero: 127 takes 1, 128 takes 2.
size_t varint64Size(uint64_t value) {
  size_t size = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++size;
  }
  return size;
}

CodedReader::CodedReader(const void* base, size_t size)
    : m_base(static_cast<const uint8_t*>(base)), m_size(size) {}

uint8_t CodedReader::getByte() {
  if (m_position >= m_size) {
    throw std::out_of_range("reach end, m_position: " + std::to_string(m_position) +
                            ", m_size: " + std::to_string(m_size));
  }
  return m_base[m_position++];
}

void throwMalformedVarint32() {
  throw std::invalid_argument("InvalidProtocolBuffer malformed varint32");
}

int32_t CodedReader::getVarint32() {
  return decodeVarint32([this] { return getByte(); });
}

int64_t CodedReader::getVarint64() {
  uint64_t result = 0;
  for (int shift = 0; shift < 70; shift += 7) {
    uint8_t b = getByte();
    // The tenth byte is shifted by 63, so only its lowest bit reaches the result.
    result |= static_cast<uint64_t>(b & 0x7f) << shift;
    if (!(b & 0x80)) return static_cast<int64_t>(result);
  }
  throw std::invalid_argument("InvalidProtocolBuffer malformedInt64");
}

void CodedReader::skip(size_t n) {
  // The position never passes m_size in the reader, so this subtraction cannot wrap, while adding
  // n to the position could.
  if (n > m_size - m_position) throw std::out_of_range("OutOfSpace");
  m_position += n;
}

CodedWriter::CodedWriter(void* base, size_t size)
    : m_base(static_cast<uint8_t*>(base)), m_size(size) {}

void CodedWriter::putByte(uint8_t value) {
  if (m_position >= m_size) {
    throw std::out_of_range("m_position: " + std::to_string(m_position) +
                            " m_size: " + std::to_string(m_size));
  }
  m_base[m_position++] = value;
}

void CodedWriter::putVarint32(uint32_t value) { putVarint64(value); }

void CodedWriter::putVarint64(uint64_t value) {
  while (value >= 0x80) {
    // The cast keeps the low 7 bits plus the continuation bit: 300 is written as 0xAC, then 0x02.
    putByte(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  putByte(static_cast<uint8_t>(value));
}

void CodedWriter::putRaw(const void* data, size_t length) {
  if (length > remaining()) {
    throw std::out_of_range("m_position: " + std::to_string(m_position) + ", numberOfBytes: " +
                            std::to_string(length) + ", m_size: " + std::to_string(m_size));
  }
  // An empty source may have a null pointer, which memcpy must not be given even for zero bytes.
  if (length > 0) memcpy(m_base + m_position, data, length);
  m_position += length;
}

void CodedWriter::putBytes(const KVBuffer& buffer) {
  putVarint32(static_cast<uint32_t>(buffer.length()));
  putRaw(buffer.data(), buffer.length());
}

void CodedWriter::putText(std::string_view text) {
  putVarint32(static_cast<uint32_t>(text.size()));
  putRaw(text.data(), text.size());
}

void CodedWriter::skip(size_t n) {
  // After a throw the position may lie beyond the end; remaining() then gives 0 and putByte throws
  // until rewindTo moves back.
  m_position += n;
  if (m_position > m_size) throw std::out_of_range("OutOfSpace");
}

void CodedWriter::rewindTo(size_t position) {
  if (position < m_position) m_position = position;
}

}  // namespace pavoke::qvkv
