/*
 * Builds one log block at a time in memory the caller supplies, so that a later process can pick
 * up what an earlier one left there. Write starts a block when the window is empty, adds the
 * compressed or plain bytes, enciphers them in place and only then raises the payload count in the
 * header. Flush finishes the block, copies it out and clears the window. An optional journal
 * covers the moment when already counted bytes are rewritten, and RepairTornAppend uses it to undo
 * a half-done append.
 */
#include "log/log_buffer.h"

#include <atomic>
#include <cstring>

#include "log/detail/le32.h"
#include "log/detail/write_steps.h"

namespace kesk::qlog {
namespace {

// The journal: armed flag, plain-tail length, payload lengths before and after, the tail.
constexpr size_t kArmed = 0, kTail = 1, kOldPayload = 2, kNewPayload = 6, kTailBytes = 10;

}  // namespace

LogBaseBuffer::LogBaseBuffer(void* memory, size_t size, bool is_compress, const char* pubkey,
                             LogCrypt::HourFunc hour)
    : is_compress_(is_compress), log_crypt_(new LogCrypt(pubkey, hour)) {
  is_crypt_ = log_crypt_->IsCrypt();
  buff_.Attach(memory, size);
  uint32_t payload = 0;
  if (log_crypt_->ReadHeader(buff_.Ptr(), size, payload)) {
    // Summed in 64 bits so that a huge payload count cannot wrap. With a 73-byte header, a window
    // of 320 bytes keeps a payload of up to 246.
    const uint64_t block = LogCrypt::kHeaderLength + static_cast<uint64_t>(payload);
    // The end magic still has to fit after the salvaged bytes.
    if (block + LogCrypt::kEndMagicLength <= size) {
      buff_.SetLength(static_cast<int64_t>(block), static_cast<size_t>(block));
      return;
    }
    dropped_salvage_length_ = payload;
  }
  buff_.SetLength(0, 0);
}

// Nothing is flushed here: an unfinished block stays in the caller's memory for the next
// constructor to find.
LogBaseBuffer::~LogBaseBuffer() { delete log_crypt_; }

void LogBaseBuffer::Clear() {
  if (buff_.MaxLength() != 0) {
    // The magic goes first, so a process that dies during the memset does not leave a
    // valid-looking header over a half-erased block. The fence keeps the compiler from reordering
    // the two.
    buff_.Ptr()[0] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    memset(buff_.Ptr() + 1, 0, buff_.MaxLength() - 1);
  }
  buff_.SetLength(0, 0);
  plain_tail_length_ = 0;
}

// Has to run before a constructor reads the window, since that takes its length from the payload
// count.
void LogBaseBuffer::RepairTornAppend(uint8_t* window, size_t size, uint8_t* journal) {
  if (journal == nullptr || journal[kArmed] != 1) return;
  const size_t tail = journal[kTail];
  const uint32_t old_payload = detail::LoadLe32(journal + kOldPayload);
  // A count that reached the new length came after every byte of the append.
  if (size > LogCrypt::kHeaderLength && LogCrypt::IsValidMagic(window[0]) &&
      detail::LoadLe32(window + 5) != detail::LoadLe32(journal + kNewPayload) && tail < 8 &&
      tail <= old_payload &&
      LogCrypt::kHeaderLength + uint64_t{old_payload} + LogCrypt::kEndMagicLength <= size) {
    // With a 73-byte header, an old payload of 100 and a tail of 5, the saved bytes go back to
    // offset 168 and the count returns to 100. The journal is disarmed last, so a repair cut short
    // can be repeated.
    memcpy(window + LogCrypt::kHeaderLength + old_payload - tail, journal + kTailBytes, tail);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    detail::StoreLe32(window + 5, old_payload);
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  journal[kArmed] = 0;
}

bool LogBaseBuffer::StartBlock() {
  Clear();
  log_crypt_->StartHeader(buff_.Ptr(), is_compress_, AsyncMagic());
  buff_.SetLength(LogCrypt::kHeaderLength, LogCrypt::kHeaderLength);
  return true;
}

bool LogBaseBuffer::Write(const void* data, size_t len) {
  if (data == nullptr || len == 0) return false;
  if (buff_.MaxLength() < LogCrypt::kHeaderLength + LogCrypt::kEndMagicLength) return false;
  if (buff_.Length() == 0 && !StartBlock()) return false;
  const size_t before = buff_.Length();
  // One byte stays free for the end magic of the finished block.
  const size_t avail = buff_.MaxLength() - before - LogCrypt::kEndMagicLength;
  size_t n;
  if (is_compress_) {
    n = Compress(data, len, buff_.Ptr() + before, avail);
    // The count has not changed yet, so whatever was written past the block's end is not part of
    // it.
    if (n == SIZE_MAX) return false;
  } else {
    // Uncompressed data is cut to the room left, and the call still succeeds.
    n = std::min(len, avail);
    memcpy(buff_.Ptr() + before, data, n);
  }
  const size_t old_tail = plain_tail_length_;
  const size_t start = before - old_tail;
  uint8_t* region = buff_.Ptr() + start;
  const uint32_t old_payload = LogCrypt::PayloadLength(buff_.Ptr(), before);
  if (journal_ != nullptr) {
    journal_[kTail] = static_cast<uint8_t>(old_tail);
    detail::StoreLe32(journal_ + kOldPayload, old_payload);
    detail::StoreLe32(journal_ + kNewPayload, old_payload + static_cast<uint32_t>(n));
    memcpy(journal_ + kTailBytes, region, old_tail);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // Armed only once the journal is complete, and before the counted tail bytes are overwritten.
    journal_[kArmed] = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  // The plain tail of the last append is enciphered together with the new bytes now that its
  // group may be complete.
  plain_tail_length_ = log_crypt_->EncryptInPlace(region, old_tail + n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  RunWriteStepHook(WriteStep::kAppendStored);
  const size_t end = before + n;
  buff_.SetLength(static_cast<int64_t>(end), end);
  // Raised after the bytes are in place. Dying between this and the disarming below leaves the
  // count equal to the journal's new length, which the repair takes as a finished append.
  LogCrypt::AddPayloadLength(buff_.Ptr(), static_cast<uint32_t>(n));
  if (journal_ != nullptr) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    journal_[kArmed] = 0;
  }
  return true;
}

bool LogBaseBuffer::Write(const void* data, size_t len, comm::AutoBuffer& out) {
  if (data == nullptr || len == 0) return false;
  // Builds a complete block directly in `out`; the window's current block is not touched.
  log_crypt_->MakeSyncBlock(static_cast<const char*>(data), len, out, SyncMagic(),
                            LogCrypt::kEndMagic);
  return true;
}

size_t LogBaseBuffer::Finish() {
  // A block with a header but no payload is not worth writing out.
  if (LogCrypt::PayloadLength(buff_.Ptr(), buff_.Length()) == 0) return 0;
  log_crypt_->SetEndHour(buff_.Ptr());
  const size_t length = buff_.Length();
  LogCrypt::PutEndMagic(buff_.Ptr() + length);
  // The end magic is in the length but not in the payload count, so Clear has to come before the
  // next Write.
  buff_.SetLength(static_cast<int64_t>(length + 1), length + 1);
  return buff_.Length();
}

void LogBaseBuffer::Flush(comm::AutoBuffer& out) {
  const size_t length = Finish();
  if (length != 0) out.Write(buff_.Ptr(), length);
  Clear();
}

bool OpenMmapFile(const char* path, size_t size, comm::MappedFile& mapping) {
  if (path == nullptr || *path == '\0' || size == 0) return false;
  return mapping.Open(path, size);
}

void CloseMmapFile(comm::MappedFile& mapping) { mapping.Close(); }

}  // namespace kesk::qlog
