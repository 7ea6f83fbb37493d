// A growable byte buffer that owns its memory. It grows in whole units and keeps the bytes
// beyond its length zeroed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kesk::comm {

class AutoBuffer {
 public:
  explicit AutoBuffer(size_t unit = 128);
  ~AutoBuffer();
  AutoBuffer(const AutoBuffer&) = delete;
  AutoBuffer& operator=(const AutoBuffer&) = delete;

  // Room for Pos() + extra bytes; with grow_length the length becomes at least that much.
  void Reserve(size_t extra, bool grow_length = false);
  // Copies len bytes at pos (growing as needed); the position does not move. A write whose
  // room cannot be allocated is dropped.
  void WriteAt(int64_t pos, const void* data, size_t len);
  // Writes at the position and moves it past the bytes.
  void Write(const void* data, size_t len);
  void Seek(int64_t pos);

  uint8_t* Ptr(size_t offset = 0) const { return memory_ + offset; }
  int64_t Pos() const { return pos_; }
  size_t Length() const { return length_; }
  size_t Capacity() const { return capacity_; }
  // Frees the memory; the buffer is empty afterwards.
  void Reset();

 private:
  bool WriteChecked(int64_t pos, const void* data, size_t len);
  bool FitSize(size_t len);

  uint8_t* memory_ = nullptr;
  int64_t pos_ = 0;
  size_t length_ = 0;
  size_t capacity_ = 0;
  size_t unit_;
};

}  // namespace kesk::comm
