/*
 * Reports success only when OpenSSL's generator returns exactly 1.
 */
#include <openssl/rand.h>

#include "log/detail/random.h"

namespace kesk::qlog::detail {

bool SystemRandomBytes(uint8_t* out, size_t len) {
  return RAND_bytes(out, static_cast<int>(len)) == 1;
}

}  // namespace kesk::qlog::detail
