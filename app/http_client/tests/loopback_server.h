// Starts loopback_server.py (HTTP and HTTPS on free loopback ports, with a test CA made at
// start) for one test or benchmark, and stops it again.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "testing/unix_process.h"

namespace pavoke::app::testing {

class LoopbackServer {
 public:
  // False when the server did not come up within 20 s; its files go to `folder`.
  bool Start(const std::filesystem::path& folder);
  void Stop() { process_.Stop(); }

  // "http://127.0.0.1:<port><path>".
  std::string Http(std::string_view path) const;
  // "https://localhost:<port><path>"; the certificate names "localhost" only.
  std::string Https(std::string_view path) const;
  std::string HttpsByAddress(std::string_view path) const;
  // The CA that signed the server's certificate, and one that did not (libcurl's paths).
  std::string CaFile() const { return (folder_ / "ca.pem").string(); }
  std::string OtherCaFile() const { return (folder_ / "other-ca.pem").string(); }

 private:
  pavoke::testing::UnixProcess process_;
  std::filesystem::path folder_;
  int http_port_ = 0;
  int https_port_ = 0;
};

}  // namespace pavoke::app::testing
