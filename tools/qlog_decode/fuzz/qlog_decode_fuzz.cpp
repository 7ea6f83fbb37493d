// A log file of any bytes, decoded with the development private key so that blocks whose
// client key agrees reach the decipher and the decompressors.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/qlog_decode/qlog_decoder.h"

namespace {
constexpr std::string_view kPrivateKey =
    "1196cc7b2cada4364904eb04db6f6d431a830e4e283dff8056d9d2e27976c9b7";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto result = pavoke::qlog_decode::DecodeLog(bytes, kPrivateKey);
  (void)result.Lines();
  return 0;
}
