// Lines compressed as one zstd frame per block, flushed after every line; the frame is never
// closed.
#pragma once

#include <zstd.h>

#include "log/log_buffer.h"

namespace kesk::qlog {

class LogZstdBuffer : public LogBaseBuffer {
 public:
  LogZstdBuffer(void* memory, size_t size, bool is_compress, const char* pubkey, int compress_level,
                LogCrypt::HourFunc hour = nullptr);
  ~LogZstdBuffer() override;

  size_t Finish() override;

 protected:
  size_t Compress(const void* src, size_t src_len, void* dst, size_t dst_avail) override;
  bool StartBlock() override;
  uint8_t SyncMagic() const override { return IsCrypt() ? 10 : 11; }
  uint8_t AsyncMagic() const override { return IsCrypt() ? 12 : 13; }

 private:
  void EndWithoutOutput();

  ZSTD_CCtx* ctx_ = nullptr;
};

}  // namespace kesk::qlog
