#include "log/detail/secp256k1.h"

#include <openssl/crypto.h>
#include <secp256k1.h>
#include <secp256k1_ecdh.h>

#include <cstring>
#include <memory>

#include "log/detail/random.h"

namespace kesk::qlog::detail {
namespace {

// libsecp256k1 rather than OpenSSL's EC: OpenSSL blinds its ladder with random numbers from
// its own generator, whose first use sets up the providers and the DRBG (over 2 MiB and
// several milliseconds at every start); this library needs no generator but the caller's.
struct ContextDeleter {
  void operator()(secp256k1_context* context) const { secp256k1_context_destroy(context); }
};
using Context = std::unique_ptr<secp256k1_context, ContextDeleter>;

constexpr int kKeyTries = 64;

// A context randomised against side channels from the system's random source.
Context MakeContext() {
  Context context(secp256k1_context_create(SECP256K1_CONTEXT_NONE));
  uint8_t seed[32];
  if (!context || !SystemRandomBytes(seed, sizeof(seed)) ||
      secp256k1_context_randomize(context.get(), seed) != 1) {
    context.reset();
  }
  OPENSSL_cleanse(seed, sizeof(seed));
  return context;
}

// The product's X coordinate as it is: the log's shared secret is not hashed, and its readers
// derive the block keys from these bytes.
int CopyX(unsigned char* out, const unsigned char* x, const unsigned char*, void*) {
  memcpy(out, x, 32);
  return 1;
}

}  // namespace

bool MakeKeyPair(uint8_t public_key[64], uint8_t private_key[32]) {
  Context context = MakeContext();
  if (!context) return false;
  for (int i = 0; i < kKeyTries; ++i) {
    if (!SystemRandomBytes(private_key, 32)) break;
    // Only 0 < k < n is a private key; anything else is drawn again.
    if (secp256k1_ec_seckey_verify(context.get(), private_key) != 1) continue;
    secp256k1_pubkey point;
    if (secp256k1_ec_pubkey_create(context.get(), &point, private_key) != 1) break;
    uint8_t encoded[65];
    size_t length = sizeof(encoded);
    if (secp256k1_ec_pubkey_serialize(context.get(), encoded, &length, &point,
                                      SECP256K1_EC_UNCOMPRESSED) != 1 ||
        length != sizeof(encoded)) {
      break;
    }
    memcpy(public_key, encoded + 1, 64);
    return true;
  }
  OPENSSL_cleanse(private_key, 32);
  return false;
}

bool SharedSecret(const uint8_t public_key[64], const uint8_t private_key[32], uint8_t secret[32]) {
  Context context = MakeContext();
  if (!context) return false;
  uint8_t encoded[65];
  encoded[0] = 0x04;  // uncompressed point
  memcpy(encoded + 1, public_key, 64);
  secp256k1_pubkey peer;
  // Parsing checks that the point lies on the curve.
  if (secp256k1_ec_pubkey_parse(context.get(), &peer, encoded, sizeof(encoded)) != 1) return false;
  return secp256k1_ecdh(context.get(), secret, &peer, private_key, &CopyX, nullptr) == 1;
}

}  // namespace kesk::qlog::detail
