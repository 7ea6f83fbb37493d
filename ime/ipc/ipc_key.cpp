/*
 * Checks and builds the key that becomes part of a pipe's name. ParseKeyFile accepts a serialised
 * record only once its key passes IsWellFormedKey, and KeyFromDigest writes digits of the same
 * alphabet from raw digest bytes. Nothing is kept between calls.
 */
#include "ime/ipc/ipc_key.h"

#include "ime/base/logging.h"

namespace sorq {
namespace {
constexpr size_t kKeySize = 32;
}  // namespace

bool IsWellFormedKey(const std::string& key) {
  if (key.size() != kKeySize) {
    LOG(ERROR) << "IPCKey is invalid length";
    return false;
  }
  for (char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      LOG(ERROR) << "key name is invalid: " << c;
      return false;
    }
  }
  return true;
}

bool ParseKeyFile(std::string_view bytes, ipc::IPCPathInfo* info) {
  info->Clear();
  if (!info->ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    LOG(ERROR) << "ParseFromStream failed";
    info->Clear();
    return false;
  }
  if (!IsWellFormedKey(info->key())) {
    LOG(ERROR) << "IPCServer::key is invalid";
    // The record did parse, so without this the refused key would stay with the caller.
    info->Clear();
    return false;
  }
  // A server writes its own process id; without one the record was not written by a server.
  if (info->process_id() == 0) {
    LOG(ERROR) << "IPCServer::process_id is invalid";
    info->Clear();
    return false;
  }
  return true;
}

std::string KeyFromDigest(const std::string& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string key;
  // 16 bytes give 32 digits; a shorter digest gives a shorter key.
  for (size_t i = 0; i < kKeySize / 2 && i < digest.size(); ++i) {
    // Unsigned, because a negative char would index before kHex. The byte 0xa7 gives "a7".
    const unsigned char byte = static_cast<unsigned char>(digest[i]);
    key += kHex[byte >> 4];
    key += kHex[byte & 0x0f];
  }
  return key;
}

}  // namespace sorq
