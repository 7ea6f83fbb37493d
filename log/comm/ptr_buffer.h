// A byte window over memory the buffer does not own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kesk::comm {

class PtrBuffer {
 public:
  PtrBuffer() = default;
  PtrBuffer(void* memory, size_t length, size_t max_length);

  // Takes a new window: position 0, length and maximum both len.
  void Attach(void* memory, size_t len);
  // Length becomes min(len, MaxLength()); the position is kept within [0, length].
  void SetLength(int64_t pos, size_t len);
  // Copies what fits before the window's end at the position, then advances the position by
  // len (kept within the length).
  void Write(const void* data, size_t len);
  // The same copy at pos, without moving the position.
  void WriteAt(const void* data, size_t len, int64_t pos);

  uint8_t* Ptr() const { return memory_; }
  uint8_t* PosPtr() const { return memory_ + pos_; }
  int64_t Pos() const { return pos_; }
  size_t Length() const { return length_; }
  size_t MaxLength() const { return max_length_; }

 private:
  // False (nothing copied) when the data is null or the position lies outside the length.
  bool CopyAt(const void* data, size_t len, int64_t pos);

  uint8_t* memory_ = nullptr;
  int64_t pos_ = 0;
  size_t length_ = 0;
  size_t max_length_ = 0;
};

}  // namespace kesk::comm
