/*
 * Builds and reads block headers and enciphers payloads in place with TEA. Construction makes a
 * key pair and takes the TEA key from a secret agreed with the configured public key; the object's
 * own public half goes into its headers, so the holder of the matching private key can derive the
 * same TEA key from a block alone. A block begins with StartHeader, its length grows through
 * AddPayloadLength, and SetEndHour follows at its end.
 */
#include "log/log_crypt.h"

#include <openssl/crypto.h>

#include <cstring>
#include <ctime>

#include "log/detail/le32.h"
#include "log/detail/secp256k1.h"

namespace kesk::qlog {
namespace {

using detail::LoadLe32;
using detail::StoreLe32;

// Numbers the asynchronous blocks of every buffer; changed under the appender's buffer mutex.
uint16_t g_block_seq = 0;

// Decryption runs the same 16 rounds backwards from sum = 16 * delta mod 2^32 = 0xE3779B90, so
// changing either constant makes existing logs unreadable.
constexpr uint32_t kTeaDelta = 0x9E3779B9;
constexpr int kTeaRounds = 16;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int LocalHour() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_hour;
}

}  // namespace

LogCrypt::LogCrypt(const char* pubkey, HourFunc hour) : hour_(hour) {
  if (pubkey == nullptr || strnlen(pubkey, 256) != 128) return;
  uint8_t server_key[64];
  for (int i = 0; i < 64; ++i) {
    const int high = HexValue(pubkey[2 * i]);
    const int low = HexValue(pubkey[2 * i + 1]);
    if (high < 0 || low < 0) return;
    server_key[i] = static_cast<uint8_t>(high << 4 | low);
  }
  uint8_t private_key[32];
  if (!detail::MakeKeyPair(client_pub_key_, private_key)) {
    memset(client_pub_key_, 0, sizeof(client_pub_key_));
    return;
  }
  uint8_t secret[32];
  const bool agreed = detail::SharedSecret(server_key, private_key, secret);
  OPENSSL_cleanse(private_key, sizeof(private_key));
  if (!agreed) return;
  // Only the first 16 of the 32 secret bytes form the key, as four little-endian words.
  for (int i = 0; i < 4; ++i) tea_key_[i] = LoadLe32(secret + 4 * i);
  OPENSSL_cleanse(secret, sizeof(secret));
  is_crypt_ = true;
}

LogCrypt::~LogCrypt() { OPENSSL_cleanse(tea_key_, sizeof(tea_key_)); }

int LogCrypt::Hour() const { return hour_ != nullptr ? hour_() : LocalHour(); }

void LogCrypt::StartHeader(uint8_t* data, bool take_seq, uint8_t magic) {
  data[0] = magic;
  uint16_t seq = 0;
  if (take_seq) {
    // Zero marks a synchronous block, so the counter skips it: after 65535 the increment wraps to
    // 0 and the block gets 1.
    ++g_block_seq;
    if (g_block_seq == 0) g_block_seq = 1;
    seq = g_block_seq;
  }
  seq_ = seq;
  data[1] = static_cast<uint8_t>(seq);
  data[2] = static_cast<uint8_t>(seq >> 8);
  const uint8_t hour = static_cast<uint8_t>(Hour());
  data[3] = hour;
  // Equal to the begin hour until SetEndHour, so a block cut off before then still has its end
  // hour filled in.
  data[4] = hour;
  StoreLe32(data + 5, 0);
  memcpy(data + 9, client_pub_key_, sizeof(client_pub_key_));
}

// Groups are enciphered independently, without chaining, so a later append can continue at the
// plain tail. With len 21, bytes 0 to 15 are enciphered and 5 is returned; those 5 bytes must be
// passed again together with what follows them. Without a key nothing changes and the result is 0.
size_t LogCrypt::EncryptInPlace(uint8_t* data, size_t len) const {
  if (!is_crypt_) return 0;
  const size_t groups = len / 8;
  for (size_t g = 0; g < groups; ++g) {
    uint8_t* group = data + 8 * g;
    uint32_t y = LoadLe32(group);
    uint32_t z = LoadLe32(group + 4);
    uint32_t sum = 0;
    for (int r = 0; r < kTeaRounds; ++r) {
      sum += kTeaDelta;
      y += ((z << 4) + tea_key_[0]) ^ (z + sum) ^ ((z >> 5) + tea_key_[1]);
      z += ((y << 4) + tea_key_[2]) ^ (y + sum) ^ ((y >> 5) + tea_key_[3]);
    }
    StoreLe32(group, y);
    StoreLe32(group + 4, z);
  }
  return len % 8;
}

void LogCrypt::MakeSyncBlock(const char* text, size_t len, comm::AutoBuffer& out, uint8_t magic,
                             uint8_t end_magic) {
  uint8_t header[kHeaderLength];
  StartHeader(header, false, magic);
  StoreLe32(header + 5, static_cast<uint32_t>(len));
  out.Seek(0);
  out.WriteAt(0, header, sizeof(header));
  out.WriteAt(kHeaderLength, text, len);
  out.WriteAt(static_cast<int64_t>(kHeaderLength + len), &end_magic, 1);
}

void LogCrypt::SetEndHour(uint8_t* data) const { data[4] = static_cast<uint8_t>(Hour()); }

void LogCrypt::AddPayloadLength(uint8_t* data, uint32_t n) {
  StoreLe32(data + 5, IsValidMagic(data[0]) ? LoadLe32(data + 5) + n : n);
}

// Touches only bytes 0 to 8. A result of 0 can mean no header or an empty payload; ReadHeader
// tells the two apart.
uint32_t LogCrypt::PayloadLength(const uint8_t* data, size_t len) {
  if (data == nullptr || len <= kHeaderLength - 1 || !IsValidMagic(data[0])) return 0;
  return LoadLe32(data + 5);
}

bool LogCrypt::ReadHeader(const uint8_t* data, size_t len, uint32_t& payload_len) {
  if (data == nullptr || len <= kHeaderLength - 1 || !IsValidMagic(data[0])) return false;
  payload_len = LoadLe32(data + 5);
  seq_ = static_cast<uint16_t>(data[1] | data[2] << 8);
  return true;
}

}  // namespace kesk::qlog
