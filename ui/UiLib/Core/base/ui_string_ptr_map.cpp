/*
 * Maps strings to pointers through an array of buckets, each holding a doubly linked chain. Lookup
 * finds the bucket and node for the other operations, which then relink the chain themselves. The
 * head of a chain has a null prev, and Find and Remove rely on that to recognise it. The bucket
 * count changes only through Resize, which discards all entries rather than rehashing them.
 */
#include "ui/UiLib/Core/base/ui_string_ptr_map.h"

#include <string>

namespace UiLib {

CUiStringPtrMap::CUiStringPtrMap(int buckets) { Resize(buckets); }

CUiStringPtrMap::~CUiStringPtrMap() { FreeAll(); }

uint32_t CUiStringPtrMap::Hash(const char16_t* key) {
  uint32_t h = 0;
  // For "ab" this gives 98, then 98 * 33 + 97 = 3331, which is bucket 11 of 83. Overflow wraps, as
  // unsigned arithmetic does.
  for (size_t i = std::char_traits<char16_t>::length(key); i > 0; --i) h = h * 33u + key[i - 1];
  return h;
}

// The bucket is also set when the key is absent, which Insert needs; without buckets or with a
// null key it stays untouched.
CUiStringPtrMap::Node* CUiStringPtrMap::Lookup(const char16_t* key, uint32_t* bucket) const {
  if (bucket_count_ <= 0 || key == nullptr) return nullptr;
  *bucket = Hash(key) % static_cast<uint32_t>(bucket_count_);
  for (Node* node = buckets_[*bucket]; node != nullptr; node = node->next) {
    if (node->key == key) return node;
  }
  return nullptr;
}

void* CUiStringPtrMap::Find(const char16_t* key, bool optimize) {
  uint32_t bucket = 0;
  Node* node = Lookup(key, &bucket);
  if (node == nullptr) return nullptr;
  // A node without a predecessor is already in front. Moving one changes the order GetAt walks, so
  // indexes do not survive such a Find.
  if (optimize && node->prev != nullptr) {
    node->prev->next = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    node->prev = nullptr;
    node->next = buckets_[bucket];
    buckets_[bucket]->prev = node;
    buckets_[bucket] = node;
  }
  return node->value;
}

bool CUiStringPtrMap::Insert(const char16_t* key, void* value) {
  if (bucket_count_ <= 0 || key == nullptr) return false;
  uint32_t bucket = 0;
  if (Lookup(key, &bucket) != nullptr) return false;
  Node* node = new Node{CUiString(key), value, nullptr, buckets_[bucket]};
  if (buckets_[bucket] != nullptr) buckets_[bucket]->prev = node;
  buckets_[bucket] = node;
  ++count_;
  return true;
}

void* CUiStringPtrMap::Set(const char16_t* key, void* value) {
  uint32_t bucket = 0;
  if (Node* node = Lookup(key, &bucket)) {
    void* old = node->value;
    node->value = value;
    return old;
  }
  // Insert can fail here only for a null key or a map without buckets; handing `value` back tells
  // the caller that it was not stored.
  return Insert(key, value) ? nullptr : value;
}

bool CUiStringPtrMap::Remove(const char16_t* key) {
  uint32_t bucket = 0;
  Node* node = Lookup(key, &bucket);
  if (node == nullptr) return false;
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    // The head has no predecessor, so the bucket itself must be moved on to the next node.
    buckets_[bucket] = node->next;
  }
  if (node->next != nullptr) node->next->prev = node->prev;
  delete node;
  --count_;
  return true;
}

const char16_t* CUiStringPtrMap::GetAt(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  int seen = 0;
  for (int b = bucket_count_ - 1; b >= 0; --b) {
    for (Node* node = buckets_[b]; node != nullptr; node = node->next) {
      // The pointer belongs to the node's key and is valid until that node is removed.
      if (seen++ == index) return node->key.GetData();
    }
  }
  return nullptr;
}

void CUiStringPtrMap::FreeAll() {
  for (int b = 0; b < bucket_count_; ++b) {
    Node* node = buckets_[b];
    while (node != nullptr) {
      // Read before the delete, since the node's memory is gone afterwards.
      Node* next = node->next;
      delete node;
      node = next;
    }
  }
  delete[] buckets_;
  buckets_ = nullptr;
  bucket_count_ = 0;
  count_ = 0;
}

void CUiStringPtrMap::Resize(int buckets) {
  FreeAll();
  if (buckets < 0) buckets = 0;
  // The trailing parentheses set every chain head to null; without them lookups would follow
  // indeterminate pointers.
  if (buckets > 0) buckets_ = new Node*[static_cast<size_t>(buckets)]();
  // Set after the allocation, so if new throws, the map stays empty with zero buckets.
  bucket_count_ = buckets;
}

}  // namespace UiLib
