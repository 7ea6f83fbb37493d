// AES-128 in CFB-128 mode as one continuous stream with a carried position, so a store can
// append to its encrypted region, remember where a record began and decrypt it later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pavoke::qvkv {

constexpr size_t kAesKeyLength = 16;

// Position within the current block and the feedback register.
struct CipherState {
  uint8_t feedbackPos = 0;
  uint8_t reg[kAesKeyLength] = {};
};

class CfbCipher {
 public:
  // The AES key is the first 16 bytes of `key`, zero-padded; the stream starts with the
  // key as IV. `keyLength` is above 0.
  CfbCipher(const void* key, size_t keyLength);
  ~CfbCipher();
  CfbCipher(const CfbCipher&) = delete;
  CfbCipher& operator=(const CfbCipher&) = delete;

  // Restarts the stream at `iv` (its first min(ivLength, 16) bytes), or at the key when
  // `iv` is null.
  void resetIv(const void* iv = nullptr, size_t ivLength = kAesKeyLength);

  // Continue the stream; `in` and `out` may be the same, or `out` may lie before `in`.
  void encrypt(const void* in, void* out, size_t length);
  void decrypt(const void* in, void* out, size_t length);

  void saveState(CipherState& state) const;
  // Back to a state saved from this stream, after work that is given up.
  void restoreState(const CipherState& state);
  // A cipher at `state` that shares this one's key schedule; it must not outlive this one.
  std::unique_ptr<CfbCipher> cloneAtState(const CipherState& state) const;

  // The state `length` bytes (above 0) earlier in the stream, computed from the last
  // `length` bytes processed: their ciphertext and plaintext, each ending at the pointer.
  // This cipher is not changed.
  void stateBefore(const void* inEnd, const void* outEnd, size_t length, CipherState& state);

  uint32_t feedbackPos() const { return m_feedbackPos; }

  // 16 bytes from the system's cryptographic generator; false when it has none to give.
  static bool makeRandomIv(uint8_t out[kAesKeyLength]);

 private:
  struct Schedule;
  CfbCipher(const CfbCipher& origin, const CipherState& state);
  void process(const uint8_t* in, uint8_t* out, size_t length, bool encrypting);
  void processByte(uint8_t in, uint8_t& out, bool encrypting);

  bool m_sharesSchedule = false;
  uint32_t m_feedbackPos = 0;
  Schedule* m_encryptSchedule = nullptr;
  std::unique_ptr<Schedule> m_rollbackSchedule;
  uint8_t m_keyBytes[kAesKeyLength] = {};
  uint8_t m_register[kAesKeyLength] = {};
};

}  // namespace pavoke::qvkv
