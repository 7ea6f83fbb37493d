#include "log/detail/secp256k1.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <memory>

#include "log/detail/random.h"

namespace kesk::qlog::detail {
namespace {

struct Deleter {
  void operator()(EC_GROUP* p) const { EC_GROUP_free(p); }
  void operator()(EC_POINT* p) const { EC_POINT_free(p); }
  void operator()(BIGNUM* p) const { BN_clear_free(p); }
  void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Deleter>;

constexpr int kKeyTries = 64;

bool PointToBytes(const EC_GROUP* group, const EC_POINT* point, BN_CTX* ctx, uint8_t out[64],
                  bool x_only) {
  Owned<BIGNUM> x(BN_new()), y(BN_new());
  if (!x || !y || EC_POINT_get_affine_coordinates(group, point, x.get(), y.get(), ctx) != 1) {
    return false;
  }
  if (BN_bn2binpad(x.get(), out, 32) != 32) return false;
  return x_only || BN_bn2binpad(y.get(), out + 32, 32) == 32;
}

}  // namespace

bool MakeKeyPair(uint8_t public_key[64], uint8_t private_key[32]) {
  Owned<EC_GROUP> group(EC_GROUP_new_by_curve_name(NID_secp256k1));
  Owned<BN_CTX> ctx(BN_CTX_new());
  Owned<BIGNUM> k(BN_new());
  if (!group || !ctx || !k) return false;
  const BIGNUM* order = EC_GROUP_get0_order(group.get());
  for (int i = 0; i < kKeyTries; ++i) {
    if (!SystemRandomBytes(private_key, 32)) return false;
    if (BN_bin2bn(private_key, 32, k.get()) == nullptr) return false;
    // Only 0 < k < n is a private key; anything else is drawn again.
    if (BN_is_zero(k.get()) || BN_cmp(k.get(), order) >= 0) continue;
    Owned<EC_POINT> point(EC_POINT_new(group.get()));
    if (!point ||
        EC_POINT_mul(group.get(), point.get(), k.get(), nullptr, nullptr, ctx.get()) != 1) {
      break;
    }
    if (PointToBytes(group.get(), point.get(), ctx.get(), public_key, false)) return true;
    break;
  }
  OPENSSL_cleanse(private_key, 32);
  return false;
}

bool SharedSecret(const uint8_t public_key[64], const uint8_t private_key[32], uint8_t secret[32]) {
  Owned<EC_GROUP> group(EC_GROUP_new_by_curve_name(NID_secp256k1));
  Owned<BN_CTX> ctx(BN_CTX_new());
  Owned<BIGNUM> k(BN_bin2bn(private_key, 32, nullptr));
  if (!group || !ctx || !k) return false;
  Owned<EC_POINT> peer(EC_POINT_new(group.get()));
  Owned<EC_POINT> product(EC_POINT_new(group.get()));
  if (!peer || !product) return false;
  uint8_t encoded[65];
  encoded[0] = 0x04;  // uncompressed point
  for (int i = 0; i < 64; ++i) encoded[i + 1] = public_key[i];
  // Decoding checks that the point lies on the curve.
  if (EC_POINT_oct2point(group.get(), peer.get(), encoded, sizeof(encoded), ctx.get()) != 1) {
    return false;
  }
  if (EC_POINT_mul(group.get(), product.get(), nullptr, peer.get(), k.get(), ctx.get()) != 1 ||
      EC_POINT_is_at_infinity(group.get(), product.get())) {
    return false;
  }
  uint8_t point[64];
  if (!PointToBytes(group.get(), product.get(), ctx.get(), point, true)) return false;
  for (int i = 0; i < 32; ++i) secret[i] = point[i];
  OPENSSL_cleanse(point, sizeof(point));
  return true;
}

}  // namespace kesk::qlog::detail
