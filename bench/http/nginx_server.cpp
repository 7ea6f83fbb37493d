/*
 * Sets up and runs a throwaway nginx, and reads the CPU and load figures that the benchmark
 * prints. Start works in a fixed order, as each step uses what an earlier one left: the payload,
 * the key, the certificate signed with it, two ports, the configuration that names them all, then
 * the process itself. It returns true only once both ports accept a connection, and the addresses
 * are usable only after that, because the ports are 0 until Start picks them. The usage figures
 * are running totals, so callers subtract two readings.
 */
#include "bench/http/nginx_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace pavoke::bench {
namespace {

namespace fs = std::filesystem;

// A port the system hands out as free now; 0 when none.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  // The zeroed address leaves the port at 0, which asks the system to choose one; getsockname then
  // reads back which it chose.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  // Closed before returning, so that nginx can bind the same port.
  close(fd);
  return port;
}

// Connects and closes at once, sending no request and starting no TLS handshake, so true means
// only that something is listening on the port.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

bool WriteFileOfSize(const fs::path& path, uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk(1 << 20, '\0');
  // Since 131 is odd, any 256 bytes in a row hold every byte value once; the pattern starts 7,
  // 138, 13. Every chunk is the same.
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 7);
  for (uint64_t left = size; left > 0 && out;) {
    // The last chunk may be shorter: 2.5 MiB is written as 1, 1 and 0.5 MiB. A stream that fails
    // ends the loop early.
    const uint64_t n = std::min<uint64_t>(left, chunk.size());
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  return static_cast<bool>(out);
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

double CpuSeconds(int who) {
  rusage usage = {};
  getrusage(who, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace

bool NginxServer::Start(const fs::path& folder, uint64_t size) {
  // Set before anything else, because CaFile below builds its path from it.
  folder_ = folder;
  fs::create_directories(folder / "www");
  fs::create_directories(folder / "tmp");
  if (!WriteFileOfSize(folder / "www" / "file.bin", size)) return false;
  const std::string cert = CaFile();
  const std::string key = (folder / "key.pem").string();
  // An EC key: quick to make, and genpkey prints nothing where req's key generation would.
  pavoke::testing::UnixProcess genpkey;
  if (!genpkey.Start({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt",
                      "ec_paramgen_curve:P-256", "-out", key}) ||
      genpkey.Wait(60000) != 0) {
    return false;
  }
  pavoke::testing::UnixProcess req;
  // The alternative name has to match the host in HttpsUrl, or clients that verify the certificate
  // would refuse it. A new one is made at each Start, so two days are enough.
  if (!req.Start({"openssl", "req", "-x509", "-key", key, "-out", cert, "-subj", "/CN=localhost",
                  "-addext", "subjectAltName=DNS:localhost", "-days", "2"}) ||
      req.Wait(60000) != 0) {
    return false;
  }
  http_port_ = FreePort();
  https_port_ = FreePort();
  // The first port is released before the second is asked for, so the system may hand out the same
  // number twice; two listeners cannot share it.
  if (http_port_ == 0 || https_port_ == 0 || http_port_ == https_port_) return false;
  const std::string dir = folder.string();
  std::ofstream conf(folder / "nginx.conf");
  // In the foreground, one process, as the user who starts it; everything in the folder.
  conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
       << "pid " << dir << "/nginx.pid;\nerror_log " << dir << "/error.log;\n"
       << "events { worker_connections 64; }\n"
       << "http {\n  access_log off;\n  sendfile on;\n"
       << "  client_body_temp_path " << dir << "/tmp;\n  proxy_temp_path " << dir << "/tmp;\n"
       << "  fastcgi_temp_path " << dir << "/tmp;\n  uwsgi_temp_path " << dir << "/tmp;\n"
       << "  scgi_temp_path " << dir << "/tmp;\n"
       << "  server {\n    listen 127.0.0.1:" << http_port_ << ";\n"
       << "    listen 127.0.0.1:" << https_port_ << " ssl;\n"
       << "    ssl_certificate " << cert << ";\n    ssl_certificate_key " << key << ";\n"
       << "    root " << dir << "/www;\n  }\n}\n";
  // Closing flushes the text, so the test below also catches a failed last write, and nginx reads
  // a complete file.
  conf.close();
  if (!conf) return false;
  if (!process_.Start({"nginx", "-p", dir, "-c", (folder / "nginx.conf").string()})) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls every 20 ms for up to 20 s. Any result but -1 from Wait(0) ends the loop early, so an
  // nginx that quits over a bad configuration does not use up the whole wait.
  while (std::chrono::steady_clock::now() < deadline && process_.Wait(0) == -1) {
    if (Accepts(http_port_) && Accepts(https_port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  process_.Stop();
  return false;
}

std::string NginxServer::HttpUrl() const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + "/file.bin";
}

std::string NginxServer::HttpsUrl() const {
  return "https://localhost:" + std::to_string(https_port_) + "/file.bin";
}

double ProcessCpuSeconds() { return CpuSeconds(RUSAGE_SELF); }
double ChildrenCpuSeconds() { return CpuSeconds(RUSAGE_CHILDREN); }

// Takes the first field of the file; the result stays 0 when the file cannot be opened.
double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

}  // namespace pavoke::bench
