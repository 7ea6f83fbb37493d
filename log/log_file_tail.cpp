#include "log/log_file_tail.h"

#include <vector>

#include "log/log_crypt.h"

namespace kesk::qlog {
namespace {

// Reads a file through one window, so a walk over many small blocks costs few reads.
class WindowReader {
 public:
  WindowReader(comm::LogFile& file, int64_t size) : file_(file), size_(size), bytes_(65536) {}

  // Bytes [pos, pos + n) of the file, or null when they lie beyond its end.
  const uint8_t* At(int64_t pos, size_t n) {
    if (pos < 0 || pos + static_cast<int64_t>(n) > size_) return nullptr;
    if (pos < base_ || pos + static_cast<int64_t>(n) > base_ + static_cast<int64_t>(have_)) {
      base_ = pos;
      have_ = 0;
      if (!file_.Seek(pos)) return nullptr;
      while (have_ < bytes_.size()) {
        const size_t got = file_.Read(bytes_.data() + have_, bytes_.size() - have_);
        if (got == 0) break;
        have_ += got;
      }
      if (have_ < n) return nullptr;
    }
    return bytes_.data() + (pos - base_);
  }

 private:
  comm::LogFile& file_;
  int64_t size_;
  std::vector<uint8_t> bytes_;
  int64_t base_ = -1;
  size_t have_ = 0;
};

bool IsSynchronousMagic(uint8_t magic) {
  return magic == 6 || magic == 8 || magic == 10 || magic == 11;
}

// The end of the whole block at `pos`, or -1 when none starts there.
int64_t WholeBlockAt(WindowReader& reader, int64_t pos) {
  const uint8_t* h = reader.At(pos, 9);
  if (h == nullptr || !LogCrypt::IsValidMagic(h[0]) || h[3] > 23 || h[4] > 23) return -1;
  const bool seq_zero = h[1] == 0 && h[2] == 0;
  if (IsSynchronousMagic(h[0]) != seq_zero) return -1;
  // The logger never writes a block without payload.
  const uint32_t payload = LogCrypt::PayloadLength(h, LogCrypt::kHeaderLength);
  if (payload == 0) return -1;
  const int64_t end_magic = pos + static_cast<int64_t>(LogCrypt::kHeaderLength) + payload;
  const uint8_t* end = reader.At(end_magic, 1);
  if (end == nullptr || *end != LogCrypt::kEndMagic) return -1;
  return end_magic + 1;
}

}  // namespace

int64_t TornTailStart(comm::LogFile& file, int64_t size) {
  WindowReader reader(file, size);
  int64_t pos = 0, last_end = 0;
  while (pos < size) {
    const int64_t end = WholeBlockAt(reader, pos);
    if (end < 0) {
      ++pos;
      continue;
    }
    last_end = pos = end;
  }
  if (last_end >= size) return size;
  // Only the start of a block whose rest never came is cut; anything else may be someone
  // else's data and stays (a reader passes over it).
  const uint8_t* h = reader.At(last_end, 1);
  if (h == nullptr || !LogCrypt::IsValidMagic(h[0])) return size;
  const int64_t tail = size - last_end;
  if (tail >= static_cast<int64_t>(LogCrypt::kHeaderLength)) {
    h = reader.At(last_end, 9);
    const int64_t whole = static_cast<int64_t>(LogCrypt::kHeaderLength) +
                          LogCrypt::PayloadLength(h, LogCrypt::kHeaderLength) +
                          static_cast<int64_t>(LogCrypt::kEndMagicLength);
    if (whole <= tail) return size;
  }
  return last_end;
}

}  // namespace kesk::qlog
