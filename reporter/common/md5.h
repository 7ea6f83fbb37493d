// MD5 (RFC 1321) for the file inventory and the module hashes: the system's provider in the
// Windows builds, OpenSSL natively.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pavoke::reporter {

using Md5Digest = std::array<uint8_t, 16>;

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Update(const void* data, size_t size);
  // The digest of everything fed so far; the hasher starts again afterwards.
  Md5Digest Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

Md5Digest Md5Of(const void* data, size_t size);

}  // namespace pavoke::reporter
