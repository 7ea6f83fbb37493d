// The log block format: 73-byte headers, the encryption of asynchronous payloads with a key
// agreed over secp256k1 against the configured public key, and the header check used when a
// block is salvaged.
//
// Block: [0] start magic 6..13, [1..2] sequence (LE), [3] begin hour, [4] end hour,
// [5..8] payload length (LE), [9..72] the writer's public key X||Y, payload, end magic 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/comm/auto_buffer.h"

namespace kesk::qlog {

class LogCrypt {
 public:
  static constexpr size_t kHeaderLength = 73;
  static constexpr size_t kEndMagicLength = 1;
  static constexpr uint8_t kEndMagic = 0;

  // Gives the local hour (0 to 23) for the header fields; tests pass a fixed one.
  using HourFunc = int (*)();

  // Agrees the TEA key against `pubkey` (128 hex characters). Any problem with the text,
  // the key generation or the agreement leaves encryption off; nothing is reported.
  explicit LogCrypt(const char* pubkey, HourFunc hour = nullptr);
  virtual ~LogCrypt();
  LogCrypt(const LogCrypt&) = delete;
  LogCrypt& operator=(const LogCrypt&) = delete;

  bool IsCrypt() const { return is_crypt_; }
  uint16_t Seq() const { return seq_; }
  const uint8_t* ClientPublicKey() const { return client_pub_key_; }

  // Writes a header at `data`; with take_seq the next process-wide sequence number
  // (1..65535, wrapping to 1), else 0.
  void StartHeader(uint8_t* data, bool take_seq, uint8_t magic);
  // Encrypts `len` bytes counted from a group boundary where they lie: every complete 8-byte
  // group is enciphered, the rest stays plain; returns the size of that plain tail.
  size_t EncryptInPlace(uint8_t* data, size_t len) const;
  // A whole block carrying `text` as it is, at the start of `out`.
  void MakeSyncBlock(const char* text, size_t len, comm::AutoBuffer& out, uint8_t magic,
                     uint8_t end_magic);
  void SetEndHour(uint8_t* data) const;
  static void PutEndMagic(uint8_t* at) { *at = kEndMagic; }
  // Adds n to the payload length of a valid header, else sets it to n.
  static void AddPayloadLength(uint8_t* data, uint32_t n);
  // The payload length when `len` > 72 and the start magic is valid, else 0.
  static uint32_t PayloadLength(const uint8_t* data, size_t len);
  // True for a valid header; then payload_len and Seq() come from it.
  bool ReadHeader(const uint8_t* data, size_t len, uint32_t& payload_len);

  static bool IsValidMagic(uint8_t magic) { return magic >= 6 && magic <= 13; }

 private:
  int Hour() const;

  uint16_t seq_ = 0;
  uint32_t tea_key_[4] = {};
  uint8_t client_pub_key_[64] = {};
  bool is_crypt_ = false;
  HourFunc hour_;
};

}  // namespace kesk::qlog
