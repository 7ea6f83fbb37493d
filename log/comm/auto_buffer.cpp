/*
 * Manages one realloc block in which position <= length <= capacity holds. Reserve and the writes
 * get their room from FitSize, the one place that allocates, and the length grows only after that
 * has succeeded. When memory runs out the buffer is emptied, so earlier content is lost, and any
 * growth may move the block and invalidate pointers from Ptr.
 */
#include "log/comm/auto_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "log/comm/assert.h"

namespace kesk::comm {

AutoBuffer::AutoBuffer(size_t unit) : unit_(unit == 0 ? 1 : unit) {}

AutoBuffer::~AutoBuffer() { Reset(); }

void AutoBuffer::Reserve(size_t extra, bool grow_length) {
  const size_t needed = static_cast<size_t>(pos_) + extra;
  if (!FitSize(needed)) return;
  if (grow_length) length_ = std::max(length_, needed);
}

void AutoBuffer::WriteAt(int64_t _pos, const void* _pbuffer, size_t _len) {
  WriteChecked(_pos, _pbuffer, _len);
}

bool AutoBuffer::WriteChecked(int64_t _pos, const void* _pbuffer, size_t _len) {
  KESK_ASSERT(NULL != _pbuffer || 0 == _len);
  KESK_ASSERT(0 <= _pos);
  // A position past the length is reported but still written. The gap reads as zeros because
  // FitSize clears new memory.
  KESK_ASSERT((size_t)_pos <= Length());
  if ((_pbuffer == nullptr && _len != 0) || _pos < 0) return false;
  const size_t end = static_cast<size_t>(_pos) + _len;
  if (!FitSize(end)) return false;
  if (_len != 0) memcpy(memory_ + _pos, _pbuffer, _len);
  length_ = std::max(length_, end);
  return true;
}

void AutoBuffer::Write(const void* data, size_t len) {
  if (WriteChecked(pos_, data, len)) Seek(pos_ + static_cast<int64_t>(len));
}

void AutoBuffer::Seek(int64_t pos) {
  pos_ = std::clamp<int64_t>(pos, 0, static_cast<int64_t>(length_));
}

void AutoBuffer::Reset() {
  free(memory_);
  memory_ = nullptr;
  pos_ = 0;
  length_ = 0;
  capacity_ = 0;
}

bool AutoBuffer::FitSize(size_t _len) {
  if (capacity_ >= _len) return true;
  // Rounds up to whole units: 130 bytes with a unit of 128 give (130 + 127) / 128 = 2 units, so
  // 256 bytes.
  const size_t new_size = (_len + unit_ - 1) / unit_ * unit_;
  void* p = realloc(memory_, new_size);
  if (p == nullptr) {
    KESK_ASSERT2(p, "_len=%lld, m_nMallocUnitSize=%lld, nMallocSize=%lld, m_nCapacity=%lld",
                 static_cast<long long>(_len), static_cast<long long>(unit_),
                 static_cast<long long>(new_size), static_cast<long long>(capacity_));
    // A failed realloc leaves the old block allocated, so it still has to be freed here.
    Reset();
    return false;
  }
  // A warning, not a cap: the growth goes ahead.
  KESK_ASSERT2(_len <= 50 * 1024 * 1024, "%u", static_cast<unsigned>(_len));
  memory_ = static_cast<uint8_t*>(p);
  memset(memory_ + capacity_, 0, new_size - capacity_);
  capacity_ = new_size;
  return true;
}

}  // namespace kesk::comm
