// The crash buffer as the next start finds it: a window of any bytes, maybe holding a block
// an earlier process left. The first byte picks the compressor (bit 0), whether lines are
// encrypted (bit 1) and whether lines are written after the salvage (bit 2); the rest is the
// window. Whatever is salvaged goes through the decoder, and lines written afterwards must
// decode back as they were written. (Writing makes a compressor, the costly part, so only
// some inputs do.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generated/settings.h"
#include "log/log_zlib_buffer.h"
#include "log/log_zstd_buffer.h"
#include "tools/qlog_decode/qlog_decoder.h"

namespace {

using namespace kesk::qlog;

constexpr std::string_view kPrivateKey =
    "1196cc7b2cada4364904eb04db6f6d431a830e4e283dff8056d9d2e27976c9b7";
constexpr std::string_view kLines[] = {"first line after the salvage\n", "second line\n"};

int Hour() { return 13; }

std::string Bytes(const kesk::comm::AutoBuffer& out) {
  return std::string(reinterpret_cast<const char*>(out.Ptr()), out.Length());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool zstd = data[0] & 1;
  const char* pubkey = (data[0] & 2) ? pavoke::settings::kLogPublicKey : "";
  // Exactly the window's bytes, so that a read past its end is seen.
  std::vector<uint8_t> window(data + 1, data + size);
  std::unique_ptr<LogBaseBuffer> buffer;
  if (zstd) {
    buffer = std::make_unique<LogZstdBuffer>(window.data(), window.size(), true, pubkey, 3, Hour);
  } else {
    buffer = std::make_unique<LogZlibBuffer>(window.data(), window.size(), true, pubkey, Hour);
  }

  kesk::comm::AutoBuffer salvaged(128);
  buffer->Flush(salvaged);
  if (salvaged.Length() > window.size() + 1) abort();
  (void)pavoke::qlog_decode::DecodeLog(Bytes(salvaged), kPrivateKey).Lines();

  if (!(data[0] & 4)) return 0;
  bool written = true;
  for (std::string_view line : kLines) written = buffer->Write(line.data(), line.size()) && written;
  kesk::comm::AutoBuffer out(128);
  buffer->Flush(out);
  // Two short lines fit any window of 320 bytes: a line is taken only while the compressor's
  // bound for it fits whole, behind the block's 73-byte header.
  if (window.size() >= 320) {
    const auto result = pavoke::qlog_decode::DecodeLog(Bytes(out), kPrivateKey);
    if (!written || !result.errors.empty() ||
        result.Text() != std::string(kLines[0]) + std::string(kLines[1]))
      abort();
  }
  return 0;
}
