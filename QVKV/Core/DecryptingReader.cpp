/*
 * Decodes key and value records from an encrypted region, with a buffer of decrypted bytes between
 * the cipher and the parser. fillBuffer decrypts ahead, and getByte, getKey and getValue consume
 * through advance. The distance from m_position to m_decryptPosition equals that from m_bufferRead
 * to m_bufferEnd, and each step has to keep it so. For one record, getKey comes before getValue,
 * which relies on the offset, the key size and the discard mark it leaves.
 */
#include "QVKV/Core/DecryptingReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "QVKV/Core/CfbCipher.h"
#include "QVKV/Core/CodedStream.h"

namespace pavoke::qvkv {

DecryptingReader::DecryptingReader(const uint8_t* base, size_t size, CfbCipher& cipher)
    : m_base(base), m_size(size), m_cipher(cipher), m_buffer(allocateBlock(kInitialBufferSize)) {
  // Buffer offsets stay aligned with the cipher's blocks, so dropping whole 16-byte steps
  // from the front keeps them aligned.
  m_bufferRead = m_bufferEnd = m_discardMark = cipher.feedbackPos();
}

void DecryptingReader::fillBuffer(size_t n, bool discard) {
  if (discard) m_discardMark = m_bufferRead;
  const size_t available = m_bufferEnd - m_bufferRead;
  if (available >= n) return;
  const size_t feedbackPos = m_cipher.feedbackPos();
  // Rounds the request up so that decryption stops at a block boundary, unless the region ends
  // first. At feedback position 5 with 10 bytes missing, (5 + 10 + 15) / 16 * 16 - 5 gives 11,
  // which completes the block.
  size_t toDecrypt = (feedbackPos + (n - available) + 15) / 16 * 16 - feedbackPos;
  toDecrypt = std::min(toDecrypt, m_size - m_decryptPosition);
  if (toDecrypt == 0) return;

  if (m_bufferSize - m_bufferEnd < toDecrypt) {
    if (m_discardMark >= 16) {
      // Only whole blocks are dropped: a mark at 37 removes 32 bytes, and the marked byte moves to
      // 5. Clearing the mark afterwards merely keeps those few extra bytes until a new mark is
      // set.
      const size_t drop = m_discardMark / 16 * 16;
      memmove(m_buffer.get(), m_buffer.get() + drop, m_bufferEnd - drop);
      m_bufferRead -= drop;
      m_bufferEnd -= drop;
      m_discardMark = 0;
    }
    if (m_bufferSize - m_bufferEnd < toDecrypt) {
      const size_t newSize = m_bufferSize + toDecrypt;
      errno = 0;
      auto* grown = static_cast<uint8_t*>(realloc(m_buffer.get(), newSize));
      if (!grown) throw std::runtime_error(strerror(errno ? errno : ENOMEM));
      // realloc has already freed or reused the old block, so it must be released here and not
      // freed again by reset. On failure the old block is still owned.
      m_buffer.release();
      m_buffer.reset(grown);
      m_bufferSize = newSize;
    }
  }
  m_cipher.decrypt(m_base + m_decryptPosition, m_buffer.get() + m_bufferEnd, toDecrypt);
  m_decryptPosition += toDecrypt;
  m_bufferEnd += toDecrypt;
}

void DecryptingReader::advance(size_t n) {
  m_position += n;
  m_bufferRead += n;
}

uint8_t DecryptingReader::getByte() {
  if (m_position >= m_size) {
    throw std::out_of_range("reach end, m_position: " + std::to_string(m_position) +
                            ", m_size: " + std::to_string(m_size));
  }
  if (m_bufferRead >= m_bufferEnd) fillBuffer(1);
  uint8_t b = m_buffer[m_bufferRead];
  advance(1);
  return b;
}

int32_t DecryptingReader::getVarint32(bool discard) {
  // Ten bytes is the longest varint accepted. Near the end of the region fewer may arrive, and
  // getByte then reports the end.
  fillBuffer(10, discard);
  return decodeVarint32([this] { return getByte(); });
}

int32_t DecryptingReader::checkedLength(bool discard) {
  int32_t length = getVarint32(discard);
  if (length < 0) throw std::length_error("InvalidProtocolBuffer negativeSize");
  if (static_cast<size_t>(length) > m_size - m_position) {
    throw std::out_of_range("InvalidProtocolBuffer truncatedMessage");
  }
  return length;
}

void DecryptingReader::getKey(DecodedRecord& record) {
  record.offset = m_position;
  // The mark at the record's first byte keeps the record in the buffer until its value
  // has been read.
  const size_t length = static_cast<size_t>(checkedLength(true));
  // checkedLength has shown that the region holds this many bytes, so the buffer gets the whole
  // key and the copy stays within it.
  fillBuffer(length);
  record.key.assign(reinterpret_cast<const char*>(m_buffer.get() + m_bufferRead), length);
  record.keySize = static_cast<uint32_t>(length);
  advance(length);
}

void DecryptingReader::getValue(DecodedRecord& record) {
  const size_t length = static_cast<size_t>(checkedLength(false));
  record.valueSize = length;
  if (length < kLargeValueSize) {
    fillBuffer(length);
    record.value = makeCopiedValue(m_buffer.get() + m_bufferRead, length);
    advance(length);
    return;
  }

  OffsetValue value;
  value.offset = static_cast<uint32_t>(record.offset);
  value.keySize = record.keySize;
  // The bytes both length prefixes take in shortest form: a 10-byte key and a 300-byte value give
  // 1 + 2 = 3.
  value.varintBytes = static_cast<uint8_t>(varint32Size(record.keySize) +
                                           varint32Size(static_cast<uint32_t>(length)));
  value.valueSize = static_cast<uint32_t>(length);
  // Everything from the record's first byte up to where decryption stands is in the buffer.
  m_cipher.stateBefore(m_base + m_decryptPosition, m_buffer.get() + m_bufferEnd,
                       m_decryptPosition - record.offset, value.state);
  record.value = value;

  const size_t ahead = m_bufferEnd - m_bufferRead;
  if (ahead >= length) {
    advance(length);
    return;
  }
  // The rest is decrypted only to move the cipher past it, so each chunk overwrites the front of
  // the buffer. With 300 bytes and 10 of them ahead, 290 remain: 18 chunks of 16 and one of 2.
  size_t rest = length - ahead;
  while (rest > 0) {
    const size_t chunk = std::min<size_t>(16, rest);
    m_cipher.decrypt(m_base + m_decryptPosition, m_buffer.get(), chunk);
    m_decryptPosition += chunk;
    rest -= chunk;
  }
  m_position = m_decryptPosition;
  m_bufferRead = m_bufferEnd = m_discardMark = m_cipher.feedbackPos();
}

void DecryptingReader::skip(size_t n) {
  if (n > m_size - m_position) throw std::out_of_range("OutOfSpace");
  // Buffer and cipher stay untouched, so no decrypted bytes may be waiting unread when this is
  // called.
  m_position += n;
  m_decryptPosition += n;
}

}  // namespace pavoke::qvkv
