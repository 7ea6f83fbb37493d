/*
 * Computes MD5 through OpenSSL's digest context, which the hasher owns from construction to
 * destruction and which Finish sets up again.
 */
#include <openssl/evp.h>

#include "reporter/common/md5.h"

namespace pavoke::reporter {

struct Md5::State {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(ctx); }
};

Md5::Md5() : state_(std::make_unique<State>()) {
  EVP_DigestInit_ex(state_->ctx, EVP_md5(), nullptr);
}
Md5::~Md5() = default;

void Md5::Update(const void* data, size_t size) {
  if (size > 0) EVP_DigestUpdate(state_->ctx, data, size);
}

Md5Digest Md5::Finish() {
  Md5Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->ctx, digest.data(), &length);
  // A finalised context takes no more data until it is initialised again, so this makes the next
  // Update start a new digest.
  EVP_DigestInit_ex(state_->ctx, EVP_md5(), nullptr);
  return digest;
}

Md5Digest Md5Of(const void* data, size_t size) {
  Md5 md5;
  md5.Update(data, size);
  return md5.Finish();
}

}  // namespace pavoke::reporter
