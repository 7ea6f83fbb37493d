// Starts the peer program (tests/peer/qvkv_peer.cpp) as a real second process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace pavoke::qvkv::testing {

class PeerProcess {
 public:
  // `work` is a folder of the test's own (the Winelib build copies the peer there).
  PeerProcess(const pavoke::testing::TempDir& work, const std::vector<std::string>& args);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool started() const { return m_started; }
  // The exit code, or -1 when it has not ended within `timeout_ms`.
  int wait(uint32_t timeout_ms);

 private:
  bool m_started = false;
  intptr_t m_process = 0;
};

inline int runPeer(const pavoke::testing::TempDir& work, const std::vector<std::string>& args,
                   uint32_t timeout_ms = 60000) {
  PeerProcess peer(work, args);
  return peer.started() ? peer.wait(timeout_ms) : -2;
}

// A path as the peer and the store take it (Windows form under Wine).
std::string storePathArg(const std::filesystem::path& path);

}  // namespace pavoke::qvkv::testing
