// The open block of the asynchronous mode in one fixed memory window: lines are appended
// compressed and encrypted, the writer takes the finished block, and a block an earlier
// process left in the window is salvaged. Not thread-safe: the appender holds its buffer
// mutex around every call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/comm/auto_buffer.h"
#include "log/comm/mapped_file.h"
#include "log/comm/ptr_buffer.h"
#include "log/log_crypt.h"

namespace kesk::qlog {

class LogBaseBuffer {
 public:
  // The window [memory, memory + size) is not owned. A valid block header at its start is
  // kept as the salvaged block, unless its length leaves no room for its end in the window.
  LogBaseBuffer(void* memory, size_t size, bool is_compress, const char* pubkey,
                LogCrypt::HourFunc hour = nullptr);
  virtual ~LogBaseBuffer();
  LogBaseBuffer(const LogBaseBuffer&) = delete;
  LogBaseBuffer& operator=(const LogBaseBuffer&) = delete;

  // Appends one formatted line to the open block, starting a block in an empty window.
  // False when the line could not be added; the window then holds what it held before.
  bool Write(const void* data, size_t len);
  // A stand-alone synchronous block of `data` in `out`, stored as it is. False for no data.
  bool Write(const void* data, size_t len, comm::AutoBuffer& out);
  // Moves a block with content into `out` and empties the window either way.
  void Flush(comm::AutoBuffer& out);
  // Finishes a block with content in place (end hour and end magic) and gives its length,
  // end magic included; 0 when the window holds no such block. The window keeps the block
  // until Clear, so it survives in the crash buffer until it has been copied elsewhere.
  virtual size_t Finish();
  // Empties the window. The start magic goes first, so a window interrupted while being
  // cleared holds no block.
  void Clear();

  // An append turns the plain tail the header already counts into an encrypted group, then
  // grows the count: stores a process can end between. Armed around them, the journal
  // (kAppendJournalLength bytes kept beside the window; null: none) lets the next start put
  // the window back as it stood before that append.
  static constexpr size_t kAppendJournalLength = 32;
  void SetAppendJournal(uint8_t* journal) { journal_ = journal; }
  // Puts back a window whose append was cut short; disarms the journal either way.
  static void RepairTornAppend(uint8_t* window, size_t size, uint8_t* journal);

  comm::PtrBuffer& GetData() { return buff_; }
  bool IsCrypt() const { return is_crypt_; }
  size_t PlainTailLength() const { return plain_tail_length_; }
  // The payload length of a salvaged header that did not fit the window (then dropped), or 0.
  uint32_t DroppedSalvageLength() const { return dropped_salvage_length_; }

 protected:
  // Produced bytes, or SIZE_MAX when the compressor fails.
  virtual size_t Compress(const void* src, size_t src_len, void* dst, size_t dst_avail) = 0;
  virtual bool StartBlock();
  virtual uint8_t SyncMagic() const = 0;
  virtual uint8_t AsyncMagic() const = 0;

  bool is_compress() const { return is_compress_; }

 private:
  comm::PtrBuffer buff_;
  bool is_compress_;
  LogCrypt* log_crypt_;
  bool is_crypt_;
  size_t plain_tail_length_ = 0;
  uint32_t dropped_salvage_length_ = 0;
  uint8_t* journal_ = nullptr;
};

// The crash-buffer file: mapped with at least `size` bytes (a shorter file is extended).
bool OpenMmapFile(const char* path, size_t size, comm::MappedFile& mapping);
void CloseMmapFile(comm::MappedFile& mapping);

}  // namespace kesk::qlog
