// An ordered list of untyped pointers; it never owns what its items point to.
#pragma once

#include <cstddef>
#include <vector>

namespace UiLib {

class CUiPtrArray {
 public:
  // A negative capacity is the standard length error.
  explicit CUiPtrArray(int initial_capacity = 0);
  CUiPtrArray(const CUiPtrArray& other) = default;
  CUiPtrArray& operator=(const CUiPtrArray& other) = default;

  int GetSize() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }

  bool Add(void* item);
  // 0 <= index <= size; false and no change otherwise.
  bool InsertAt(int index, void* item);
  // 0 <= index < size; false otherwise.
  bool Remove(int index);
  int Find(void* item) const;
  // Null when the index is out of range.
  void* GetAt(int index) const;
  // No range check: the caller guarantees the index.
  void* operator[](int index) const { return items_[static_cast<size_t>(index)]; }

  // Size 0, capacity kept.
  void Empty() { items_.clear(); }
  // Size n with every item null.
  void Resize(int count);

 private:
  std::vector<void*> items_;
};

}  // namespace UiLib
