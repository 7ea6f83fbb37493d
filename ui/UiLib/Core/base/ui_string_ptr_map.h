// A chained hash map from string keys to untyped pointers. It owns its nodes and key copies,
// never what the values point to.
#pragma once

#include <cstdint>

#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

class CUiStringPtrMap {
 public:
  static constexpr int kDefaultBuckets = 83;

  explicit CUiStringPtrMap(int buckets = kDefaultBuckets);
  ~CUiStringPtrMap();
  CUiStringPtrMap(const CUiStringPtrMap&) = delete;
  CUiStringPtrMap& operator=(const CUiStringPtrMap&) = delete;

  // With optimize, a found node moves to the front of its chain.
  void* Find(const char16_t* key, bool optimize = true);
  // False when the map has no buckets or the key is present.
  bool Insert(const char16_t* key, void* value);
  // The old value of an existing key, else null after inserting; without buckets nothing is
  // stored and `value` comes back.
  void* Set(const char16_t* key, void* value);
  bool Remove(const char16_t* key);

  int GetSize() const { return count_; }
  // The key of the index-th item: buckets from the last to the first, chains from the front.
  const char16_t* GetAt(int index) const;

  // Frees every node, then allocates n empty buckets (negative counts as 0).
  void Resize(int buckets);
  void RemoveAll() { Resize(bucket_count_); }

  // Over the units from the last to the first: h = h * 33 + unit.
  static uint32_t Hash(const char16_t* key);

 private:
  struct Node {
    CUiString key;
    void* value;
    Node* prev;
    Node* next;
  };
  Node* Lookup(const char16_t* key, uint32_t* bucket) const;
  void FreeAll();

  Node** buckets_ = nullptr;
  int bucket_count_ = 0;
  int count_ = 0;
};

}  // namespace UiLib
