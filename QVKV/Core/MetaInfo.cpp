/*
 * Converts the meta record between its fixed byte layout and the MetaInfo fields. Reading takes
 * the whole record at once, while writing is split into parts so that callers control which words
 * reach the mapped file first. No method checks the values or the buffer length; the caller
 * provides kSize bytes.
 */
#include "QVKV/Core/MetaInfo.h"

#include <cstring>

namespace pavoke::qvkv {

// Builds the value byte by byte, so neither alignment nor the host's byte order matters: 78 56 34
// 12 gives 0x12345678.
uint32_t readLittle32(const uint8_t* from) {
  return uint32_t{from[0]} | uint32_t{from[1]} << 8 | uint32_t{from[2]} << 16 |
         uint32_t{from[3]} << 24;
}

void writeLittle32(uint8_t* to, uint32_t value) {
  to[0] = static_cast<uint8_t>(value);
  to[1] = static_cast<uint8_t>(value >> 8);
  to[2] = static_cast<uint8_t>(value >> 16);
  to[3] = static_cast<uint8_t>(value >> 24);
}

void MetaInfo::read(const uint8_t* from) {
  m_crcDigest = readLittle32(from + 0);
  m_version = readLittle32(from + 4);
  m_sequence = readLittle32(from + 8);
  // The IV fills bytes 12 to 27, so actualSize follows at 28.
  memcpy(m_iv, from + 12, sizeof(m_iv));
  actualSize = readLittle32(from + 28);
  lastActualSize = readLittle32(from + 32);
  lastActualCRC = readLittle32(from + 36);
  // Sixteen words from offset 40 end at 40 + 64 = 104, which is kSize.
  for (size_t i = 0; i < 16; ++i) reserved[i] = readLittle32(from + 40 + 4 * i);
}

void MetaInfo::write(uint8_t* to) const {
  writeHeader(to);
  writeSizes(to);
}

// Leaves bytes 0 to 3 and 28 to 39 alone; those belong to writeSizes.
void MetaInfo::writeHeader(uint8_t* to) const {
  writeLittle32(to + 4, m_version);
  writeLittle32(to + 8, m_sequence);
  memcpy(to + 12, m_iv, sizeof(m_iv));
  for (size_t i = 0; i < 16; ++i) writeLittle32(to + 40 + 4 * i, reserved[i]);
}

void MetaInfo::writeSizes(uint8_t* to) const {
  writeLittle32(to + 32, lastActualSize);
  writeLittle32(to + 36, lastActualCRC);
  writeLittle32(to + kActualSizeOffset, actualSize);
  writeLittle32(to + kCrcOffset, m_crcDigest);
}

void MetaInfo::writeCrc(uint8_t* to) const { writeLittle32(to + kCrcOffset, m_crcDigest); }

void MetaInfo::writeActualSize(uint8_t* to) const {
  writeLittle32(to + kActualSizeOffset, actualSize);
}

}  // namespace pavoke::qvkv
