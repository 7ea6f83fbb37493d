#include "ime/base/sha1.h"

// The block functions, not the one-shot SHA1(): since OpenSSL 3 that one fetches the digest
// from the default provider, and the first fetch sets up the library context, the providers
// and the table of every algorithm's names (about 2 MiB), which the pipe key at start-up
// needs none of.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace sorq {

std::string Sha1Digest(const void* data, size_t size) {
  std::string digest(SHA_DIGEST_LENGTH, '\0');
  // The context lives on the stack: no allocation, so no failure path.
  SHA_CTX context;
  SHA1_Init(&context);
  SHA1_Update(&context, data, size);
  SHA1_Final(reinterpret_cast<unsigned char*>(digest.data()), &context);
  return digest;
}

}  // namespace sorq
