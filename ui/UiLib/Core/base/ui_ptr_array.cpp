/*
 * Wraps a vector of untyped pointers behind int indexes. The changing methods check their index
 * first and report false instead of throwing, and lookups outside the range give null.
 */
#include "ui/UiLib/Core/base/ui_ptr_array.h"

#include <stdexcept>

namespace UiLib {

CUiPtrArray::CUiPtrArray(int initial_capacity) {
  // Checked before the cast, which would turn a negative value into a huge size.
  if (initial_capacity < 0) throw std::length_error("CUiPtrArray: negative capacity");
  items_.reserve(static_cast<size_t>(initial_capacity));
}

bool CUiPtrArray::Add(void* item) {
  items_.push_back(item);
  return true;
}

bool CUiPtrArray::InsertAt(int index, void* item) {
  // An index equal to the size is allowed and appends.
  if (index < 0 || index > GetSize()) return false;
  items_.insert(items_.begin() + index, item);
  return true;
}

bool CUiPtrArray::Remove(int index) {
  if (index < 0 || index >= GetSize()) return false;
  items_.erase(items_.begin() + index);
  return true;
}

int CUiPtrArray::Find(void* item) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == item) return static_cast<int>(i);
  }
  return -1;
}

void* CUiPtrArray::GetAt(int index) const {
  if (index < 0 || index >= GetSize()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

void CUiPtrArray::Resize(int count) {
  // assign replaces the whole content, so earlier items are dropped, not kept.
  items_.assign(count > 0 ? static_cast<size_t>(count) : 0, nullptr);
}

}  // namespace UiLib
