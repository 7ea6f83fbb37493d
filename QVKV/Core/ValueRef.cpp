/*
 * Builds in-memory index values and lends out views of them. A view owns nothing, so it must not
 * outlive the entry or a change to it.
 */
#include "QVKV/Core/ValueRef.h"

#include <cstring>

namespace pavoke::qvkv {

ValueRef makeCopiedValue(const uint8_t* data, size_t size) {
  if (size <= InlineValue::kCapacity) {
    InlineValue value;
    value.size = static_cast<uint8_t>(size);
    // The check lets an empty value come with a null pointer, which memcpy does not allow even for
    // zero bytes.
    if (size > 0) memcpy(value.bytes, data, size);
    return value;
  }
  HeapValue value;
  value.block = allocateBlock(size);
  memcpy(value.block.get(), data, size);
  value.size = size;
  return value;
}

KVBuffer viewOf(const ValueRef& ref) {
  if (auto* value = std::get_if<InlineValue>(&ref)) {
    return KVBuffer(value->bytes, value->size, KVBuffer::Mode::kView);
  }
  if (auto* value = std::get_if<HeapValue>(&ref)) {
    return KVBuffer(value->block.get(), value->size, KVBuffer::Mode::kView);
  }
  return KVBuffer();
}

}  // namespace pavoke::qvkv
