// Non-waiting attempts on byte 0 of a file through a handle of the peer's own.
#pragma once

#include <string>

namespace pavoke::qvkv::testing {

struct ProbeResult {
  bool opened = false;
  bool shared = false;     // a shared lock could be taken at once
  bool exclusive = false;  // an exclusive lock could be taken at once
};

ProbeResult probeLock(const std::string& path);

}  // namespace pavoke::qvkv::testing
