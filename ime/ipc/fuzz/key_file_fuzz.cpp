// The bytes of a key file as the server may have left them.
#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ime/ipc/ipc_key.h"

// The library's complaints about what does not parse are expected here.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader refuses larger files before it reads them.
  if (size > 2095) return 0;
  sorq::ipc::IPCPathInfo info;
  const bool ok =
      sorq::ParseKeyFile(std::string_view(reinterpret_cast<const char*>(data), size), &info);
  if (ok && !sorq::IsWellFormedKey(info.key())) abort();
  if (!ok && info.ByteSizeLong() != 0) abort();
  return 0;
}
