// Run: scripts/with-wine.sh <build> wine <build>/bench/startup/startup_bench.exe.so
//        --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// Each iteration starts a program from a copy in a temporary folder and times until its top
// window of class "UtilWindow" exists (polled every millisecond), then ends it and waits for
// its end. The CPU time shown is the benchmark's own (mostly the polling), not the program's:
// Wine does not report another process's times. PavokeUpdate runs with the business-library
// stand-in beside it; the data folder is the prefix's. Untimed, each start then waits until the
// program's message loop is idle (what start-up left for after the window has run) and reads
// its peak working set: the "peak_MiB" counter, the mean over the starts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/win32.h"

#include <psapi.h>

namespace {

namespace fs = std::filesystem;

fs::path RunFolder() {
  static const fs::path dir = [] {
    fs::path d =
        fs::temp_directory_path() / ("startup_bench-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(d);
    fs::copy_file(PAVOKE_BUSINESS_DLL, d / "kovar_business.dll",
                  fs::copy_options::overwrite_existing);
    return d;
  }();
  return dir;
}

// Wine shows the Unix root as drive Z:.
std::u16string Windows(const fs::path& path) {
  const std::string text = "Z:" + path.string();
  std::u16string out(text.begin(), text.end());  // the temporary folder's path is ASCII
  for (char16_t& c : out) {
    if (c == u'/') c = u'\\';
  }
  return out;
}

void TimeToWindow(benchmark::State& state, const char* module, const char* name,
                  const char16_t* title) {
  const fs::path image = RunFolder() / name;
  fs::copy_file(module, image, fs::copy_options::overwrite_existing);
  std::u16string line = u"\"" + Windows(image) + u"\"";
  double peak_bytes = 0;
  int measured = 0;
  for (auto _ : state) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
      state.SkipWithError("the program did not start");
      break;
    }
    bool found = false;
    for (int i = 0; i < 20000 && !found; ++i) {
      found = FindWindowW(u"UtilWindow", title) != nullptr;
      if (!found && WaitForSingleObject(info.hProcess, 1) == WAIT_OBJECT_0) break;
    }
    state.PauseTiming();
    if (found) {
      WaitForInputIdle(info.hProcess, 10000);
      PROCESS_MEMORY_COUNTERS memory = {};
      memory.cb = sizeof(memory);
      if (K32GetProcessMemoryInfo(info.hProcess, &memory, sizeof(memory))) {
        peak_bytes += static_cast<double>(memory.PeakWorkingSetSize);
        ++measured;
      }
    }
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    state.ResumeTiming();
    if (!found) {
      state.SkipWithError("no window");
      break;
    }
  }
  if (measured > 0) state.counters["peak_MiB"] = peak_bytes / measured / (1024.0 * 1024.0);
}

void BM_HubWindow(benchmark::State& state) {
  TimeToWindow(state, PAVOKE_PROGRAM_MODULE, "PavokeUpdate.exe", u"UtilWindow");
}
void BM_BareWindow(benchmark::State& state) {
  TimeToWindow(state, PAVOKE_BARE_MODULE, "bare_window.exe", u"BareWindow");
}
void BM_BareWindowWithLibraries(benchmark::State& state) {
  TimeToWindow(state, PAVOKE_BARE_LIBRARIES_MODULE, "bare_window_libraries.exe", u"BareWindow");
}
BENCHMARK(BM_HubWindow)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BareWindow)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BareWindowWithLibraries)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
