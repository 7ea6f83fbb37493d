// secp256k1 in micro-ecc's byte forms: a 32-byte big-endian private key, a 64-byte public key
// X||Y (each big-endian, no prefix byte), and a shared secret that is the 32-byte X
// coordinate of the product, unhashed.
#pragma once

#include <cstdint>

namespace kesk::qlog::detail {

// A fresh key pair whose private key comes from the system's random source.
bool MakeKeyPair(uint8_t public_key[64], uint8_t private_key[32]);
// False when `public_key` is not a point of the curve.
bool SharedSecret(const uint8_t public_key[64], const uint8_t private_key[32], uint8_t secret[32]);

}  // namespace kesk::qlog::detail
