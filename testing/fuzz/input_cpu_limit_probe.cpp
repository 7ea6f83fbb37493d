// A fuzz target that works or waits on command, for the test of the per-input CPU-time limit:
// "burn" spends CPU time until the limit ends it, "sleep" waits three seconds of wall-clock
// time while spending almost none, anything else returns at once.
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool Is(const uint8_t* data, size_t size, const char* word) {
  return size == std::strlen(word) && std::memcmp(data, word, size) == 0;
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Is(data, size, "burn")) {
    // Far past any limit the test sets; reaching the end means the limit did not act.
    const double end = CpuSeconds() + 60;
    volatile uint64_t sink = 0;
    while (CpuSeconds() < end) {
      for (int i = 0; i < 100000; ++i) {
        sink = sink * 31 + static_cast<uint64_t>(i);
      }
    }
  } else if (Is(data, size, "sleep")) {
    timespec wait{3, 0};
    while (nanosleep(&wait, &wait) != 0) {
    }
  }
  return 0;
}
