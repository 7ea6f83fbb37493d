/*
 * Builds the text whose hash identifies a crash, then turns a finished digest into its hexadecimal
 * form and its 24-byte CrashInfo form; hashing the text is left to the caller.
 */
#include "reporter/analysis/crash_signature.h"

#include <cstring>

#include "reporter/analysis/text_format.h"

namespace pavoke::reporter {

uint32_t AppVersionNumber(uint16_t major, uint16_t minor, uint32_t build) {
  // The three parts stay apart only while minor is below 100 and build below 10000: 3, 7 and 1234
  // give 3071234.
  return static_cast<uint32_t>(major) * 1000000u + static_cast<uint32_t>(minor) * 10000u + build;
}

std::string CrashSignatureText(uint16_t major, uint16_t minor, uint32_t build,
                               uint32_t exception_code, std::string_view stack_signature) {
  const std::string code = ShortHexText(exception_code, true);
  std::string text = "AppVer=" + DecimalDigits(AppVersionNumber(major, minor, build)) +
                     "&code=" + code + "&" + std::string(stack_signature);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string CrashHashText(const Md5Digest& digest) {
  std::string text;
  for (const uint8_t b : digest) text += HexText(b, 2);
  return text;
}

std::array<uint8_t, 24> CrashInfoBytes(const Md5Digest& digest, std::time_t now, bool time_bit) {
  uint32_t seconds = static_cast<uint32_t>(now);
  // Bit 0 of the time gives way to the flag, so 0x65A0B1C3 with a false bit is stored as
  // 0x65A0B1C2.
  seconds = time_bit ? (seconds | 1u) : (seconds & ~1u);
  const std::string time_text = HexText(seconds, 8);
  std::array<uint8_t, 24> bytes{};
  std::memcpy(bytes.data(), digest.data(), digest.size());
  std::memcpy(bytes.data() + 16, time_text.data(), 8);
  return bytes;
}

}  // namespace pavoke::reporter
