// Reads the encrypted data region record by record, decrypting whole cipher blocks ahead
// into a small reused buffer. Errors are thrown with the texts of CodedReader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "QVKV/Core/KVBuffer.h"
#include "QVKV/Core/ValueRef.h"

namespace pavoke::qvkv {

class CfbCipher;

struct DecodedRecord {
  size_t offset = 0;  // of the record's first byte in the region
  std::string key;
  uint32_t keySize = 0;
  size_t valueSize = 0;
  ValueRef value;
};

class DecryptingReader {
 public:
  // `cipher` stands at the region's first unread byte and is advanced as bytes are read.
  DecryptingReader(const uint8_t* base, size_t size, CfbCipher& cipher);
  DecryptingReader(const DecryptingReader&) = delete;
  DecryptingReader& operator=(const DecryptingReader&) = delete;

  uint8_t getByte();
  int32_t getVarint32(bool discard);
  void getKey(DecodedRecord& record);
  // Values of 256 bytes and more become an OffsetValue and are not kept.
  void getValue(DecodedRecord& record);
  // Passes over `n` bytes the cipher already stands behind, without decrypting them.
  void skip(size_t n);

  bool atEnd() const { return m_position >= m_size; }
  size_t position() const { return m_position; }

 private:
  void fillBuffer(size_t n, bool discard = false);
  void advance(size_t n);
  int32_t checkedLength(bool discard);

  const uint8_t* m_base;
  size_t m_size;
  size_t m_position = 0;
  size_t m_decryptPosition = 0;
  CfbCipher& m_cipher;
  HeapBlock m_buffer;
  static constexpr size_t kInitialBufferSize = 32;
  size_t m_bufferSize = kInitialBufferSize;
  size_t m_bufferRead = 0;
  size_t m_bufferEnd = 0;
  size_t m_discardMark = 0;
};

}  // namespace pavoke::qvkv
