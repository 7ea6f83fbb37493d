#include "log/detail/random.h"
#include "platform/win32.h"

namespace kesk::qlog::detail {

bool SystemRandomBytes(uint8_t* out, size_t len) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL,
                            CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
    return false;
  }
  const BOOL ok = CryptGenRandom(provider, static_cast<DWORD>(len), out);
  CryptReleaseContext(provider, 0);
  return ok != FALSE;
}

}  // namespace kesk::qlog::detail
