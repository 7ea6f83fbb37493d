// Fetches one 50 MiB file from the loopback server, over HTTP and HTTPS, through the client's
// GET to file and through the curl command line in turn, and prints the throughput of each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/http_client/curl_http_client.h"
#include "app/http_client/http_client.h"
#include "app/http_client/tests/loopback_server.h"
#include "platform/win32.h"
#include "testing/test_support.h"
#include "testing/unix_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kSize = 50ull << 20;
constexpr int kRounds = 5;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Report(const char* what, const std::vector<double>& seconds) {
  if (seconds.empty()) {
    std::printf("%-28s failed\n", what);
    return;
  }
  const double mib = static_cast<double>(kSize) / (1 << 20);
  std::printf("%-28s median %7.1f MiB/s  best %7.1f MiB/s  (%zu runs)\n", what,
              mib / Median(seconds), mib / *std::min_element(seconds.begin(), seconds.end()),
              seconds.size());
}

}  // namespace

int main() {
  const fs::path folder =
      fs::temp_directory_path() / ("pavoke-http-bench-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(folder);
  pavoke::app::testing::LoopbackServer server;
  if (!server.Start(folder / "server")) {
    std::fprintf(stderr, "loopback server did not start\n");
    return 1;
  }
  pavoke::app::TransferSettings settings;
  settings.ca_file = server.CaFile();
  pavoke::app::SetTransferSettings(settings);
  pavoke::app::CurlHttpClient::init();

  const std::string path = "/bytes/" + std::to_string(kSize);
  const fs::path target = folder / "download.bin";
  const pavoke::ime::WideString win_target(pavoke::testing::WinPath(target).c_str());
  for (const std::string& url : {server.Http(path), server.Https(path)}) {
    std::vector<double> client_runs;
    std::vector<double> curl_runs;
    for (int round = 0; round < kRounds; ++round) {
      const auto start = Clock::now();
      if (pavoke::app::HttpClient::doCurlHttpGet(url, win_target, "", 2, nullptr) &&
          fs::file_size(target) == kSize) {
        client_runs.push_back(Seconds(start));
      }
      fs::remove(target);

      pavoke::testing::UnixProcess curl;
      const auto curl_start = Clock::now();
      if (curl.Start({"curl", "-sS", "--cacert", server.CaFile(), "-o", target.string(), url}) &&
          curl.Wait(120000) == 0 && fs::file_size(target) == kSize) {
        curl_runs.push_back(Seconds(curl_start));
      }
      fs::remove(target);
    }
    std::printf("%s\n", url.c_str());
    Report("  HttpClient (to file)", client_runs);
    Report("  curl command line", curl_runs);
  }
  server.Stop();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
