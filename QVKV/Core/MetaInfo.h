// The 104-byte record at the start of a store's meta file. Little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pavoke::qvkv {

struct MetaInfo {
  static constexpr size_t kSize = 104;
  static constexpr size_t kCrcOffset = 0;
  static constexpr size_t kSequenceOffset = 8;
  static constexpr size_t kActualSizeOffset = 28;

  uint32_t m_crcDigest = 0;
  uint32_t m_version = 1;
  uint32_t m_sequence = 0;
  uint8_t m_iv[16] = {};
  uint32_t actualSize = 0;
  uint32_t lastActualSize = 0;
  uint32_t lastActualCRC = 0;
  uint32_t reserved[16] = {};

  void read(const uint8_t* from);
  // The whole record: writeHeader, then writeSizes.
  void write(uint8_t* to) const;
  // Version, sequence, IV and the reserved words. A rewrite writes them before the sizes
  // and CRCs, so a record torn in between never vouches for a region under an old IV.
  void writeHeader(uint8_t* to) const;
  // The last confirmed state, the actual size and the CRC, in that order.
  void writeSizes(uint8_t* to) const;
  // What an append changes, one word each: first the CRC, then the actual size.
  void writeCrc(uint8_t* to) const;
  void writeActualSize(uint8_t* to) const;
};

uint32_t readLittle32(const uint8_t* from);
void writeLittle32(uint8_t* to, uint32_t value);

}  // namespace pavoke::qvkv
