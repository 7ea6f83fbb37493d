/*
 * Copies bytes into a window of memory that belongs to the caller, cutting off what does not fit.
 * The methods keep 0 <= position <= length <= maximum, and CopyAt relies on that order. After each
 * assertion the values are still clamped or checked, so the limits do not depend on the assertion
 * stopping the program.
 */
#include "log/comm/ptr_buffer.h"

#include <algorithm>
#include <cstring>

#include "log/comm/assert.h"

namespace kesk::comm {

PtrBuffer::PtrBuffer(void* memory, size_t length, size_t max_length)
    : memory_(static_cast<uint8_t*>(memory)), length_(length), max_length_(max_length) {
  KESK_ASSERT(length_ <= max_length_);
  length_ = std::min(length_, max_length_);
}

void PtrBuffer::Attach(void* memory, size_t len) {
  memory_ = static_cast<uint8_t*>(memory);
  pos_ = 0;
  length_ = len;
  max_length_ = len;
}

void PtrBuffer::SetLength(int64_t _nPos, size_t _nLenght) {
  KESK_ASSERT(0 <= _nPos);
  KESK_ASSERT((size_t)_nPos <= _nLenght);
  KESK_ASSERT(_nLenght <= MaxLength());
  length_ = std::min(_nLenght, max_length_);
  // Clamped against the new length, so length_ has to be set first.
  pos_ = std::clamp<int64_t>(_nPos, 0, static_cast<int64_t>(length_));
}

void PtrBuffer::Write(const void* data, size_t len) {
  if (!CopyAt(data, len, pos_)) return;
  // With a length and maximum of 10 and position 8, writing 5 bytes copies 2, and 13 is clamped to
  // 10.
  pos_ = std::clamp<int64_t>(pos_ + static_cast<int64_t>(len), 0, static_cast<int64_t>(length_));
}

void PtrBuffer::WriteAt(const void* data, size_t len, int64_t pos) { CopyAt(data, len, pos); }

bool PtrBuffer::CopyAt(const void* _pBuffer, size_t len, int64_t _nPos) {
  KESK_ASSERT(NULL != _pBuffer);
  KESK_ASSERT(0 <= _nPos);
  KESK_ASSERT((unsigned int)_nPos <= Length());
  if (_pBuffer == nullptr || _nPos < 0 || static_cast<size_t>(_nPos) > length_) return false;
  // Cannot wrap below zero, because the position was checked against length_, which does not
  // exceed max_length_.
  const size_t copied = std::min(len, max_length_ - static_cast<size_t>(_nPos));
  if (copied != 0) memcpy(memory_ + _nPos, _pBuffer, copied);
  length_ = std::max(length_, static_cast<size_t>(_nPos) + copied);
  return true;
}

}  // namespace kesk::comm
