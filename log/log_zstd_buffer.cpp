#include "log/log_zstd_buffer.h"

namespace kesk::qlog {

namespace {
constexpr size_t kFlushRoom = 32;
}  // namespace

LogZstdBuffer::LogZstdBuffer(void* memory, size_t size, bool is_compress, const char* pubkey,
                             int compress_level, LogCrypt::HourFunc hour)
    : LogBaseBuffer(memory, size, is_compress, pubkey, hour) {
  if (!is_compress) return;
  ctx_ = ZSTD_createCCtx();
  if (ctx_ == nullptr) return;
  ZSTD_CCtx_setParameter(ctx_, ZSTD_c_compressionLevel, compress_level);
  ZSTD_CCtx_setParameter(ctx_, ZSTD_c_windowLog, 16);
}

LogZstdBuffer::~LogZstdBuffer() {
  if (ctx_ == nullptr) return;
  EndWithoutOutput();
  ZSTD_freeCCtx(ctx_);
}

// The end directive gets no output room, so the frame's end never reaches the block.
void LogZstdBuffer::EndWithoutOutput() {
  if (ctx_ == nullptr) return;
  ZSTD_inBuffer in{nullptr, 0, 0};
  ZSTD_outBuffer out{nullptr, 0, 0};
  ZSTD_compressStream2(ctx_, &out, &in, ZSTD_e_end);
}

size_t LogZstdBuffer::Finish() {
  EndWithoutOutput();
  return LogBaseBuffer::Finish();
}

bool LogZstdBuffer::StartBlock() {
  LogBaseBuffer::StartBlock();
  if (!is_compress()) return true;
  if (ctx_ == nullptr) {
    Clear();
    return false;
  }
  ZSTD_CCtx_reset(ctx_, ZSTD_reset_session_only);
  return true;
}

size_t LogZstdBuffer::Compress(const void* src, size_t src_len, void* dst, size_t dst_avail) {
  // Refused whole while the stream is untouched: a flush cut short by the room keeps the rest
  // of the line in the stream, where the block's end would lose it unnoted. The bound is a
  // whole frame's, its header and the flushed block's header among it.
  if (ctx_ == nullptr || ZSTD_compressBound(src_len) + kFlushRoom > dst_avail) return SIZE_MAX;
  ZSTD_inBuffer in{src, src_len, 0};
  ZSTD_outBuffer out{dst, dst_avail, 0};
  const size_t left = ZSTD_compressStream2(ctx_, &out, &in, ZSTD_e_flush);
  if (ZSTD_isError(left)) return SIZE_MAX;
  return out.pos;
}

}  // namespace kesk::qlog
