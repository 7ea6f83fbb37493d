// The system's MD5 through CNG (bcrypt), which Wine provides as Windows does.
#include "platform/win32.h"
// win32.h first: bcrypt.h expects the Windows types.
#include <bcrypt.h>

#include "reporter/common/md5.h"

namespace pavoke::reporter {

namespace {
// Written as single characters, which convert to whatever type WCHAR is; the closing zero must
// then be spelled out.
constexpr WCHAR kMd5Algorithm[] = {'M', 'D', '5', 0};
}  // namespace

struct Md5::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;

  // Starts a fresh hash on the open provider. Without a provider the hash stays null, Update then
  // skips its data and Finish returns 16 zero bytes.
  void Open() {
    hash = nullptr;
    if (algorithm != nullptr) {
      BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
    }
  }
  ~State() {
    // The hash goes before the provider it was created from.
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Md5::Md5() : state_(std::make_unique<State>()) {
  if (BCryptOpenAlgorithmProvider(&state_->algorithm, kMd5Algorithm, nullptr, 0) != 0) {
    state_->algorithm = nullptr;
  }
  state_->Open();
}
Md5::~Md5() = default;

void Md5::Update(const void* data, size_t size) {
  auto* p = static_cast<UCHAR*>(const_cast<void*>(data));
  while (size > 0 && state_->hash != nullptr) {
    // The length parameter is 32 bits wide, so large input goes in pieces of at most 1 GiB: 2.5
    // GiB becomes 1, 1 and 0.5.
    const ULONG take = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    BCryptHashData(state_->hash, p, take, 0);
    p += take;
    size -= take;
  }
}

Md5Digest Md5::Finish() {
  Md5Digest digest{};
  if (state_->hash != nullptr) {
    BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    // A finished hash object cannot be fed again, so it is destroyed and Open makes its successor.
    BCryptDestroyHash(state_->hash);
  }
  state_->Open();
  return digest;
}

Md5Digest Md5Of(const void* data, size_t size) {
  Md5 md5;
  md5.Update(data, size);
  return md5.Finish();
}

}  // namespace pavoke::reporter
