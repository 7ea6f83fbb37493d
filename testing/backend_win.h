// The back-end stand-in (stand-ins/backend/backend.py) for tests under Wine: it serves the
// canned replies "reply_<sub-command>.bin" of a folder and journals each request there.
#pragma once

#include <filesystem>
#include <string>

namespace pavoke::testing {

class BackendStandIn {
 public:
  // Starts the server on a free loopback port; started() tells whether it came up.
  explicit BackendStandIn(const std::filesystem::path& folder);
  // Asks the server to stop (it also stops by itself when idle).
  ~BackendStandIn();
  BackendStandIn(const BackendStandIn&) = delete;
  BackendStandIn& operator=(const BackendStandIn&) = delete;

  bool started() const { return port_ > 0; }
  // "127.0.0.1:<port>", as the business stand-in's KOVAR_BUSINESS_ENDPOINT takes it.
  std::string endpoint() const;
  std::filesystem::path journal() const { return folder_ / "journal.txt"; }

 private:
  std::filesystem::path folder_;
  int port_ = 0;
};

}  // namespace pavoke::testing
