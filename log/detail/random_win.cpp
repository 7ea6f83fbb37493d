#include "log/detail/random.h"
#include "platform/win32.h"
#include <ntsecapi.h>

namespace kesk::qlog::detail {

// No provider to acquire: a crypto provider brings three libraries and a TLS stack into the
// process at start-up, for 32 bytes.
bool SystemRandomBytes(uint8_t* out, size_t len) {
  return RtlGenRandom(out, static_cast<ULONG>(len)) != FALSE;
}

}  // namespace kesk::qlog::detail
