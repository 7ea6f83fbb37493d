// Fetches one 50 MiB file from nginx on loopback, over HTTP and HTTPS, through the client's GET
// to file and through the curl command line in turn (the order alternating by round), and
// prints the median throughput and CPU time of each and the ratio of the medians. The client
// runs twice a round, with and without the body's data check a dictionary download carries (a
// free-space query each 4 MiB) and a cancel flag, to show what they cost.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/http_client/curl_http_client.h"
#include "app/http_client/http_client.h"
#include "bench/http/nginx_server.h"
#include "platform/win32.h"
#include "testing/test_support.h"
#include "testing/unix_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The server writes exactly this many bytes and each download's file size is compared with it, so
// a short body counts as a failed run.
constexpr uint64_t kSize = 50ull << 20;
// Odd, so a full set has a true middle value; rounds 0, 2, 4 and 6 start with the client and 1, 3
// and 5 with curl.
constexpr int kRounds = 7;

struct Run {
  double seconds;
  double cpu_seconds;
};

// Two parallel lists that hold successful runs only: main calls Add only after a run returned
// true, so either both lists are empty or neither is.
struct Runs {
  std::vector<double> seconds;
  std::vector<double> cpu_seconds;
  void Add(const Run& run) {
    seconds.push_back(run.seconds);
    cpu_seconds.push_back(run.cpu_seconds);
  }
};

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Takes a copy because it sorts. Seven values give index 3, the middle one; six also give index 3,
// the upper of the two middle ones. The list must not be empty, which the callers check first.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Every run moves the same 50 MiB, so time alone decides the figure: 0.5 s gives 100 MiB/s.
double MiBPerSecond(double seconds) { return static_cast<double>(kSize) / (1 << 20) / seconds; }

// The best throughput comes from the smallest time. The printed run count falls below kRounds when
// some runs failed, and with no run left there is no median to take.
void Report(const char* what, const Runs& runs) {
  if (runs.seconds.empty()) {
    std::printf("%-24s failed\n", what);
    return;
  }
  std::printf("%-24s median %7.1f MiB/s  best %7.1f MiB/s  CPU %6.1f ms  (%zu runs)\n", what,
              MiBPerSecond(Median(runs.seconds)),
              MiBPerSecond(*std::min_element(runs.seconds.begin(), runs.seconds.end())),
              Median(runs.cpu_seconds) * 1000, runs.seconds.size());
}

// The client works in this process, so the CPU time is the difference of two readings of the
// process's own usage. `run` is filled in even on failure, and the result tells the caller whether
// to keep it. `cancel` stays false: passing it only adds the cost of looking at it.
bool ClientRun(const std::string& url, const fs::path& target, bool checked, Run* run) {
  const pavoke::ime::WideString win_target(pavoke::testing::WinPath(target).c_str());
  const std::u16string volume = pavoke::testing::WinPath(target.parent_path());
  std::atomic<bool> cancel{false};
  int checks = 0;
  const std::function<bool(uint64_t)> check = [&](uint64_t) {
    ++checks;
    ULARGE_INTEGER free_bytes{};
    return GetDiskFreeSpaceExW(volume.c_str(), &free_bytes, nullptr, nullptr) != 0;
  };
  const double cpu = pavoke::bench::ProcessCpuSeconds();
  const auto start = Clock::now();
  // The file size is read only after a successful GET, since file_size throws when the file is
  // missing. A checked run must also have called `check` at least twice, or it would not have
  // measured the repeated query it is there for.
  const bool ok = pavoke::app::HttpClient::doCurlHttpGet(url, win_target, "", 2, nullptr, nullptr,
                                                         nullptr, 0, checked ? &cancel : nullptr,
                                                         checked ? &check : nullptr) &&
                  fs::file_size(target) == kSize && (!checked || checks > 1);
  *run = {Seconds(start), pavoke::bench::ProcessCpuSeconds() - cpu};
  // Removed after each run, so the next one has to create the file itself and cannot pass the size
  // test on an old copy.
  fs::remove(target);
  return ok;
}

// curl is a separate process, so its CPU time is read from the children's usage. The system adds a
// child there only once it has ended and been waited for, so Wait has to come before the second
// reading.
bool CurlRun(const std::string& url, const std::string& ca_file, const fs::path& target, Run* run) {
  pavoke::testing::UnixProcess curl;
  const double cpu = pavoke::bench::ChildrenCpuSeconds();
  const auto start = Clock::now();
  // The self-signed certificate is given as the CA so that the HTTPS address verifies. A run
  // passes only with exit code 0 within 120 s and the full size on disk.
  const bool ok = curl.Start({"curl", "-sS", "--cacert", ca_file, "-o", target.string(), url}) &&
                  curl.Wait(120000) == 0 && fs::file_size(target) == kSize;
  *run = {Seconds(start), pavoke::bench::ChildrenCpuSeconds() - cpu};
  fs::remove(target);
  return ok;
}

}  // namespace

int main() {
  const fs::path folder =
      fs::temp_directory_path() / ("pavoke-http-bench-" + std::to_string(GetCurrentProcessId()));
  pavoke::bench::NginxServer server;
  if (!server.Start(folder / "server", kSize)) {
    // The folder is left in place on this path, so whatever nginx or the set-up wrote there can
    // still be read.
    std::fprintf(stderr, "nginx did not start (see %s)\n", folder.string().c_str());
    return 1;
  }
  pavoke::app::TransferSettings settings;
  // CaFile is built from the folder that Start recorded, so it is read only after Start.
  settings.ca_file = server.CaFile();
  pavoke::app::SetTransferSettings(settings);
  pavoke::app::CurlHttpClient::init();

  const fs::path target = folder / "download.bin";
  std::printf("load average at start: %.1f\n", pavoke::bench::LoadAverage());
  // All rounds of HTTP finish before HTTPS begins, and each address gets fresh lists, so the two
  // are never mixed in one median.
  for (const std::string& url : {server.HttpUrl(), server.HttpsUrl()}) {
    Runs client;
    Runs checked;
    Runs curl;
    for (int round = 0; round < kRounds; ++round) {
      Run run;
      if (round % 2 == 0) {
        if (ClientRun(url, target, false, &run)) client.Add(run);
        if (ClientRun(url, target, true, &run)) checked.Add(run);
        if (CurlRun(url, server.CaFile(), target, &run)) curl.Add(run);
      } else {
        if (CurlRun(url, server.CaFile(), target, &run)) curl.Add(run);
        if (ClientRun(url, target, true, &run)) checked.Add(run);
        if (ClientRun(url, target, false, &run)) client.Add(run);
      }
    }
    std::printf("%s\n", url.c_str());
    Report("  HttpClient (to file)", client);
    Report("  with the data check", checked);
    Report("  curl command line", curl);
    if (!client.seconds.empty() && !checked.seconds.empty()) {
      // Throughput is the inverse of time, so the plain time goes on top: 0.50 s plain and 0.52 s
      // checked give 0.962. CPU is divided the other way round, so a value above 1 means that the
      // check costs CPU time.
      std::printf("  checked / plain throughput: %.3f  CPU: %.3f\n",
                  Median(client.seconds) / Median(checked.seconds),
                  Median(checked.cpu_seconds) / Median(client.cpu_seconds));
    }
    if (!client.seconds.empty() && !curl.seconds.empty()) {
      // Above 1 means that the client is faster: 0.60 s for curl and 0.50 s for the client give
      // 1.20.
      std::printf("  client / curl throughput: %.2f\n",
                  Median(curl.seconds) / Median(client.seconds));
    }
  }
  std::printf("load average at end: %.1f\n", pavoke::bench::LoadAverage());
  // nginx is stopped before its folder goes, as its logs, configuration and served file are all in
  // there. A failed removal does not change the exit code.
  server.Stop();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
