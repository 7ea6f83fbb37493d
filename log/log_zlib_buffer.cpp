#include "log/log_zlib_buffer.h"

namespace kesk::qlog {

namespace {
constexpr size_t kFlushRoom = 16;
}  // namespace

LogZlibBuffer::LogZlibBuffer(void* memory, size_t size, bool is_compress, const char* pubkey,
                             LogCrypt::HourFunc hour)
    : LogBaseBuffer(memory, size, is_compress, pubkey, hour) {}

LogZlibBuffer::~LogZlibBuffer() { EndStream(); }

void LogZlibBuffer::EndStream() {
  if (!stream_open_) return;
  deflateEnd(&stream_);
  stream_ = z_stream{};
  stream_open_ = false;
}

size_t LogZlibBuffer::Finish() {
  EndStream();
  return LogBaseBuffer::Finish();
}

bool LogZlibBuffer::StartBlock() {
  LogBaseBuffer::StartBlock();
  if (!is_compress()) return true;
  EndStream();
  // Raw deflate (negative window bits): no zlib header and no checksum.
  if (deflateInit2(&stream_, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    Clear();
    return false;
  }
  stream_open_ = true;
  return true;
}

size_t LogZlibBuffer::Compress(const void* src, size_t src_len, void* dst, size_t dst_avail) {
  if (!stream_open_) return SIZE_MAX;
  // Refused whole while the stream is untouched: a deflate cut short by the room keeps the
  // rest of the line in the stream, where the block's end would lose it unnoted. The bound
  // holds for a flushed stream, plus the sync flush's empty block.
  if (deflateBound(&stream_, static_cast<uLong>(src_len)) + kFlushRoom > dst_avail) {
    return SIZE_MAX;
  }
  stream_.next_in = static_cast<Bytef*>(const_cast<void*>(src));
  stream_.avail_in = static_cast<uInt>(src_len);
  stream_.next_out = static_cast<Bytef*>(dst);
  stream_.avail_out = static_cast<uInt>(dst_avail);
  if (deflate(&stream_, Z_SYNC_FLUSH) != Z_OK) return SIZE_MAX;
  return dst_avail - stream_.avail_out;
}

}  // namespace kesk::qlog
