// Encodes key-value pairs for a rewrite and decodes a data region into the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "QVKV/Core/KVBuffer.h"
#include "QVKV/Core/ValueRef.h"

namespace pavoke::qvkv {

class CfbCipher;

class MiniPBCoder {
 public:
  using Pairs = std::vector<std::pair<std::string_view, KVBuffer>>;

  // A varint32 payload length, then a record per pair with a non-empty key. An error is
  // logged and gives an empty buffer.
  static KVBuffer encodeDataWithObject(const Pairs& pairs);

  // Decodes the region's records (after its placeholder, or from `start` where the cipher
  // already stands) into `index`. Greedy: straight into the index, keeping what was decoded
  // before an error. Otherwise the index is replaced only when the whole region decodes.
  // False after an error.
  static bool decodeOneMap(KVIndex& index, const uint8_t* region, size_t size, CfbCipher& cipher,
                           size_t start, bool greedy);
};

}  // namespace pavoke::qvkv
