/*
 * Turns pairs into one block of length-prefixed records, and turns an encrypted region back into
 * an index. Both directions use the same record shape: key length, key, value length, value.
 * Exceptions from the stream classes stop here and become an empty buffer or false.
 */
#include "QVKV/Core/MiniPBCoder.h"

#include <exception>

#include "QVKV/Core/CodedStream.h"
#include "QVKV/Core/DecryptingReader.h"
#include "QVKV/Core/KVLog.h"

namespace pavoke::qvkv {

KVBuffer MiniPBCoder::encodeDataWithObject(const Pairs& pairs) {
  try {
    // The first pass adds up the exact size, so the buffer is allocated once. A key "ab" with a
    // 1-byte value takes 1 + 2 + 1 + 1 = 5 bytes, and the length in front makes 6.
    size_t payload = 0;
    for (const auto& [key, value] : pairs) {
      if (key.empty()) continue;
      payload += varint32Size(static_cast<uint32_t>(key.size())) + key.size() +
                 varint32Size(static_cast<uint32_t>(value.length())) + value.length();
    }
    KVBuffer buffer(varint32Size(static_cast<uint32_t>(payload)) + payload);
    CodedWriter writer(buffer.data(), buffer.length());
    writer.putVarint32(static_cast<uint32_t>(payload));
    for (const auto& [key, value] : pairs) {
      // Must skip the same pairs as the sizing pass, or the records would not match the buffer's
      // length.
      if (key.empty()) continue;
      writer.putText(key);
      writer.putBytes(value);
    }
    return buffer;
  } catch (const std::exception& e) {
    KVError("%s", e.what());
    return KVBuffer();
  }
}

bool MiniPBCoder::decodeOneMap(KVIndex& index, const uint8_t* region, size_t size,
                               CfbCipher& cipher, size_t start, bool greedy) {
  KVIndex fresh;
  // Without greedy the index ends up holding just the records decoded in this call, so continuing
  // from a start behind earlier records needs greedy to keep their entries.
  KVIndex& target = greedy ? index : fresh;
  try {
    DecryptingReader reader(region, size, cipher);
    if (start > 0) {
      reader.skip(start);
    } else {
      reader.getVarint32(true);  // the placeholder
    }
    while (!reader.atEnd()) {
      DecodedRecord record;
      reader.getKey(record);
      if (record.key.empty()) continue;
      reader.getValue(record);
      // Records are replayed in file order: a later one replaces an earlier one of the same key,
      // and one with an empty value removes the key.
      if (record.valueSize > 0) {
        target.insert_or_assign(std::move(record.key), std::move(record.value));
      } else {
        target.erase(record.key);
      }
    }
    if (!greedy) index = std::move(fresh);
    return true;
  } catch (const std::exception& e) {
    KVError("%s", e.what());
    return false;
  }
}

}  // namespace pavoke::qvkv
