// The index entry of one key: the value itself when short, or where its record lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>

#include "QVKV/Core/CfbCipher.h"
#include "QVKV/Core/KVBuffer.h"

namespace pavoke::qvkv {

// Values of this size and more are kept by position, not in memory.
constexpr size_t kLargeValueSize = 256;

struct InlineValue {
  static constexpr size_t kCapacity = 27;
  uint8_t size = 0;
  uint8_t bytes[kCapacity] = {};
};

struct HeapValue {
  HeapBlock block;
  size_t size = 0;
};

struct OffsetValue {
  uint32_t offset = 0;  // of the record in the data region
  uint32_t keySize = 0;
  uint8_t varintBytes = 0;  // the record's two length varints
  uint32_t valueSize = 0;
  CipherState state;  // at the record's first byte

  size_t recordLength() const { return varintBytes + size_t{keySize} + valueSize; }
};

using ValueRef = std::variant<InlineValue, HeapValue, OffsetValue>;
using KVIndex = std::unordered_map<std::string, ValueRef>;

// A short value copied into an entry: inline up to 27 bytes, else on the heap.
ValueRef makeCopiedValue(const uint8_t* data, size_t size);

// A view of an in-memory value's bytes (empty for an OffsetValue).
KVBuffer viewOf(const ValueRef& ref);

}  // namespace pavoke::qvkv
