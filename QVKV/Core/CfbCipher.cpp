/*
 * Encrypts and decrypts a byte stream with AES in cipher feedback mode, with m_feedbackPos and
 * m_register together as the position in it. At position 0 the register holds the IV or the last
 * ciphertext block, not yet encrypted; inside a block, the bytes before the position are
 * ciphertext and the rest is keystream still to be used. encrypt and decrypt move this pair on
 * through process, saveState and restoreState copy it, cloneAtState starts a second cipher from
 * it, and stateBefore works out an earlier one.
 */
#include "QVKV/Core/CfbCipher.h"

// The block functions of libcrypto: the stream needs the feedback register itself, which
// the EVP interface does not hand out.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

namespace pavoke::qvkv {

struct CfbCipher::Schedule {
  AES_KEY key;
};

CfbCipher::CfbCipher(const void* key, size_t keyLength) {
  memcpy(m_keyBytes, key, std::min(keyLength, kAesKeyLength));
  memcpy(m_register, m_keyBytes, kAesKeyLength);
  m_encryptSchedule = new Schedule;
  AES_set_encrypt_key(m_keyBytes, 128, &m_encryptSchedule->key);
}

CfbCipher::CfbCipher(const CfbCipher& origin, const CipherState& state)
    : m_sharesSchedule(true),
      m_feedbackPos(state.feedbackPos % kAesKeyLength),
      m_encryptSchedule(origin.m_encryptSchedule) {
  // The clone needs its own copy of the key bytes: resetIv without an IV and the first stateBefore
  // call both read them.
  memcpy(m_keyBytes, origin.m_keyBytes, kAesKeyLength);
  memcpy(m_register, state.reg, kAesKeyLength);
}

CfbCipher::~CfbCipher() {
  if (!m_sharesSchedule) delete m_encryptSchedule;
}

void CfbCipher::resetIv(const void* iv, size_t ivLength) {
  m_feedbackPos = 0;
  if (iv) {
    // A short IV must not leave bytes of the old register behind it.
    memset(m_register, 0, kAesKeyLength);
    memcpy(m_register, iv, std::min(ivLength, kAesKeyLength));
  } else {
    memcpy(m_register, m_keyBytes, kAesKeyLength);
  }
}

void CfbCipher::process(const uint8_t* in, uint8_t* out, size_t length, bool encrypting) {
  // From the front, each input byte (or whole block) read before its output is written, so an
  // output that lies before the input (a record moved down in place) is safe.
  size_t i = 0;
  // Uses up the keystream left in a begun block, so that the block loop starts at position 0; from
  // position 5 this takes up to 11 bytes.
  for (; i < length && m_feedbackPos != 0; ++i) processByte(in[i], out[i], encrypting);
  for (; length - i >= kAesKeyLength; i += kAesKeyLength) {
    AES_encrypt(m_register, m_register, &m_encryptSchedule->key);
    uint8_t block[kAesKeyLength];
    memcpy(block, in + i, kAesKeyLength);
    for (size_t k = 0; k < kAesKeyLength; ++k) {
      const uint8_t o = block[k] ^ m_register[k];
      // The feedback is the ciphertext in both directions: the output when encrypting, the input
      // when decrypting.
      m_register[k] = encrypting ? o : block[k];
      block[k] = o;
    }
    memcpy(out + i, block, kAesKeyLength);
  }
  for (; i < length; ++i) processByte(in[i], out[i], encrypting);
}

void CfbCipher::processByte(uint8_t in, uint8_t& out, bool encrypting) {
  if (m_feedbackPos == 0) AES_encrypt(m_register, m_register, &m_encryptSchedule->key);
  const uint8_t o = in ^ m_register[m_feedbackPos];
  out = o;
  m_register[m_feedbackPos] = encrypting ? o : in;
  m_feedbackPos = (m_feedbackPos + 1) % kAesKeyLength;
}

void CfbCipher::encrypt(const void* in, void* out, size_t length) {
  if (!in || !out || length == 0) return;
  process(static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), length, true);
}

void CfbCipher::decrypt(const void* in, void* out, size_t length) {
  if (!in || !out || length == 0) return;
  process(static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), length, false);
}

void CfbCipher::saveState(CipherState& state) const {
  state.feedbackPos = static_cast<uint8_t>(m_feedbackPos);
  memcpy(state.reg, m_register, kAesKeyLength);
}

void CfbCipher::restoreState(const CipherState& state) {
  m_feedbackPos = state.feedbackPos % kAesKeyLength;
  memcpy(m_register, state.reg, kAesKeyLength);
}

std::unique_ptr<CfbCipher> CfbCipher::cloneAtState(const CipherState& state) const {
  return std::unique_ptr<CfbCipher>(new CfbCipher(*this, state));
}

// Ciphertext XOR plaintext gives the keystream, and decrypting a full keystream block gives the
// register from before it, so the walk back needs no stored history. From position 3 with length
// 20 it undoes 3 bytes, then a block of 16, then 1 byte, and ends at position 15.
void CfbCipher::stateBefore(const void* inEnd, const void* outEnd, size_t length,
                            CipherState& state) {
  if (!m_rollbackSchedule) {
    m_rollbackSchedule = std::make_unique<Schedule>();
    AES_set_decrypt_key(m_keyBytes, 128, &m_rollbackSchedule->key);
  }
  const AES_KEY* rollback = &m_rollbackSchedule->key;
  const uint8_t* in = static_cast<const uint8_t*>(inEnd);
  const uint8_t* out = static_cast<const uint8_t*>(outEnd);
  size_t left = length;
  uint32_t n = m_feedbackPos;
  uint8_t v[kAesKeyLength];
  memcpy(v, m_register, kAesKeyLength);

  // Inside a block a feedback byte holds ciphertext; stepping back over it turns it into
  // keystream again. At the block start the register holds the encryption of the previous
  // ciphertext block, which one decryption recovers.
  bool wasInsideBlock = n > 0;
  while (n > 0) {
    // The range began inside this block: bytes below n are still ciphertext and those from n on
    // are keystream again, which is already a complete state.
    if (left == 0) {
      state.feedbackPos = static_cast<uint8_t>(n);
      memcpy(state.reg, v, kAesKeyLength);
      return;
    }
    --n;
    --in, --out, --left;
    v[n] = *in ^ *out;
  }
  if (wasInsideBlock) AES_decrypt(v, v, rollback);

  while (left >= kAesKeyLength) {
    in -= kAesKeyLength, out -= kAesKeyLength, left -= kAesKeyLength;
    for (size_t i = 0; i < kAesKeyLength; ++i) v[i] = in[i] ^ out[i];
    AES_decrypt(v, v, rollback);
  }

  // Here v is a full ciphertext block and fewer than 16 bytes are left. Only its last k bytes turn
  // back into keystream: with k = 5, bytes 11 to 15 change and the position is 11.
  const size_t k = left;
  for (size_t i = kAesKeyLength; left > 0; --left) {
    --i, --in, --out;
    v[i] = *in ^ *out;
  }
  state.feedbackPos = static_cast<uint8_t>(k == 0 ? 0 : kAesKeyLength - k);
  memcpy(state.reg, v, kAesKeyLength);
}

bool CfbCipher::makeRandomIv(uint8_t out[kAesKeyLength]) {
  return RAND_bytes(out, static_cast<int>(kAesKeyLength)) == 1;
}

}  // namespace pavoke::qvkv
