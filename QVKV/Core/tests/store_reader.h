// An independent reader of store files for the tests: decrypts the data region with
// libcrypto's EVP AES-128-CFB128 and walks its records, without the store's own code.
#pragma once

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace pavoke::qvkv::testing {

// Assembles the value byte by byte, so the result does not depend on the host's byte order: 10 27
// 00 00 gives 0x2710, which is 10000. The caller must make sure that four bytes exist at the
// offset.
inline uint32_t le32(const std::string& bytes, size_t offset) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct MetaFields {
  uint32_t crc, version, sequence, actualSize, lastActualSize, lastActualCRC;
  std::string iv;
};

// Three words come first, then the 16-byte IV at offsets 12 to 27, then three more words from 28,
// so the metadata must hold at least 40 bytes.
inline MetaFields parseMeta(const std::string& meta) {
  return {le32(meta, 0),  le32(meta, 4),  le32(meta, 8),      le32(meta, 28),
          le32(meta, 32), le32(meta, 36), meta.substr(12, 16)};
}

inline std::string cfbDecrypt(const std::string& key16, const std::string& iv,
                              const std::string& in) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_128_cfb128(), nullptr,
                     reinterpret_cast<const unsigned char*>(key16.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  std::string out(in.size(), '\0');
  // CFB works as a stream cipher: the output is as long as the input, and no final call is needed
  // to flush a partial block.
  int length = 0;
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                    reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

// Takes seven bits per byte, lowest group first, until a byte without the high bit: AC 02 gives 44
// + (2 << 7) = 300. `pos` ends just behind the last byte read.
inline uint64_t readVarint(const std::string& s, size_t& pos) {
  uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    if (pos >= s.size()) throw std::runtime_error("truncated varint");
    auto b = static_cast<unsigned char>(s[pos++]);
    value |= uint64_t{b & 0x7fu} << shift;
    if (!(b & 0x80)) return value;
  }
}

// The plaintext region and the key-value map it means (later records win, empty values
// remove).
struct DecodedStore {
  std::string plain;
  std::map<std::string, std::string> values;
};

inline DecodedStore decodeStore(const std::string& data, const std::string& meta,
                                const std::string& key16) {
  MetaFields fields = parseMeta(meta);
  // Before version 3 the size is taken from the first four bytes of the data file, which precede
  // the encrypted region in either case. Before version 2 the key doubles as the IV.
  const uint32_t size = fields.version >= 3 ? fields.actualSize : le32(data, 0);
  const std::string iv = fields.version >= 2 ? fields.iv : key16;
  DecodedStore store;
  store.plain = cfbDecrypt(key16, iv, data.substr(4, size));
  size_t pos = 0;
  // The region opens with one varint that belongs to no record; it is read only to move past it.
  readVarint(store.plain, pos);
  while (pos < store.plain.size()) {
    size_t keyLength = readVarint(store.plain, pos);
    std::string k = store.plain.substr(pos, keyLength);
    pos += keyLength;
    // An empty key has no value length behind it, so the next record starts right here.
    if (k.empty()) continue;
    size_t valueLength = readVarint(store.plain, pos);
    std::string v = store.plain.substr(pos, valueLength);
    pos += valueLength;
    if (v.empty()) {
      store.values.erase(k);
    } else {
      store.values[k] = v;
    }
  }
  return store;
}

inline uint32_t crcOf(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace pavoke::qvkv::testing
