// Lines compressed as one raw deflate stream per block, sync-flushed after every line and
// never finished, so every line decodes even from a block cut short.
#pragma once

#include <zlib.h>

#include "log/log_buffer.h"

namespace kesk::qlog {

class LogZlibBuffer : public LogBaseBuffer {
 public:
  LogZlibBuffer(void* memory, size_t size, bool is_compress, const char* pubkey,
                LogCrypt::HourFunc hour = nullptr);
  ~LogZlibBuffer() override;

  size_t Finish() override;

 protected:
  size_t Compress(const void* src, size_t src_len, void* dst, size_t dst_avail) override;
  bool StartBlock() override;
  uint8_t SyncMagic() const override { return IsCrypt() ? 6 : 8; }
  uint8_t AsyncMagic() const override { return IsCrypt() ? 7 : 9; }

 private:
  void EndStream();

  z_stream stream_{};
  bool stream_open_ = false;
};

}  // namespace kesk::qlog
