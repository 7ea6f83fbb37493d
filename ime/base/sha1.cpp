#include "ime/base/sha1.h"

#include <openssl/sha.h>

namespace sorq {

std::string Sha1Digest(const void* data, size_t size) {
  std::string digest(SHA_DIGEST_LENGTH, '\0');
  // The one-shot call needs no context allocation, so it has no failure path.
  SHA1(static_cast<const unsigned char*>(data), size,
       reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

}  // namespace sorq
