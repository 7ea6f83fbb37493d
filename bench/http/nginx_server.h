// nginx on loopback for the download benchmark: HTTP and HTTPS on free ports, a self-signed
// certificate for "localhost" made at start, one file of a given size to serve. Started and
// stopped by the benchmark; no Windows headers here (the socket headers clash with them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "testing/unix_process.h"

namespace pavoke::bench {

class NginxServer {
 public:
  ~NginxServer() { Stop(); }

  // Writes the certificate, the configuration and "/file.bin" of `size` bytes into `folder`
  // and starts nginx; false when it is not taking connections within 20 s.
  bool Start(const std::filesystem::path& folder, uint64_t size);
  void Stop() { process_.Stop(); }

  std::string HttpUrl() const;
  std::string HttpsUrl() const;
  // The self-signed certificate, which is its own CA.
  std::string CaFile() const { return (folder_ / "cert.pem").string(); }

 private:
  pavoke::testing::UnixProcess process_;
  std::filesystem::path folder_;
  int http_port_ = 0;
  int https_port_ = 0;
};

// CPU seconds (user and system) of this process, and of its ended and waited-for children.
double ProcessCpuSeconds();
double ChildrenCpuSeconds();
// The one-minute load average of the machine.
double LoadAverage();

}  // namespace pavoke::bench
