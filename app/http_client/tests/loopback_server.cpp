/*
 * Runs a Python server script as a child process and builds URLs that reach it. Start() hands the
 * script a folder, waits for ports.json to appear there and reads both port numbers from it; the
 * URL methods use those numbers, so they need a successful Start() first.
 */
#include "app/http_client/tests/loopback_server.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "testing/test_support.h"

namespace pavoke::app::testing {

bool LoopbackServer::Start(const std::filesystem::path& folder) {
  folder_ = folder;
  std::filesystem::create_directories(folder);
  const std::filesystem::path script =
      pavoke::testing::SourceDir() / "app" / "http_client" / "tests" / "loopback_server.py";
  const std::string ports = (folder / "ports.json").string();
  if (!process_.Start({"python3", script.string(), folder.string()})) return false;
  // Up to 45 s for the certificates and the ports, unless the script ends first: making the
  // certificates took over 20 s on a loaded machine.
  bool ready = false;
  for (int i = 0; i < 900 && !ready && process_.Wait(0) == -1 && process_.running(); ++i) {
    ready = pavoke::testing::WaitForFile(ports, 50);
  }
  if (!ready) {
    process_.Stop();
    return false;
  }
  std::ifstream in(ports);
  std::stringstream text;
  text << in.rdbuf();
  // The keys must come in this order: {"http": 8080, "https": 8443} converts two numbers, and any
  // smaller count stops the child.
  if (std::sscanf(text.str().c_str(), "{\"http\": %d, \"https\": %d}", &http_port_, &https_port_) !=
      2) {
    process_.Stop();
    return false;
  }
  return true;
}

std::string LoopbackServer::Http(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + std::string(path);
}

std::string LoopbackServer::Https(std::string_view path) const {
  return "https://localhost:" + std::to_string(https_port_) + std::string(path);
}

// The certificate names "localhost" only, so a client that checks host names refuses this URL.
std::string LoopbackServer::HttpsByAddress(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(https_port_) + std::string(path);
}

}  // namespace pavoke::app::testing
