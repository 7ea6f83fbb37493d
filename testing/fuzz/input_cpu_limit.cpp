// A fuzz input's time limit in CPU seconds. libFuzzer's own -timeout counts wall-clock time,
// which a busy machine stretches many times over; the processor time an input costs does not
// depend on what else runs. Every target links this file and is linked with
// --wrap=LLVMFuzzerTestOneInput, so each input runs under a process CPU-time timer: an input
// that spends more than the limit aborts, and libFuzzer keeps it as a finding. The limit is
// PAVOKE_FUZZ_INPUT_CPU_SECONDS from the environment, else the build's default.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int __real_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

timer_t cpu_timer;
bool timer_ready = false;
double limit_seconds = 0;

void OnLimit(int) {
  char text[160];
  const int length = std::snprintf(text, sizeof text,
                                   "==%d== ERROR: the input spent more than %.3g s of CPU time "
                                   "(PAVOKE_FUZZ_INPUT_CPU_SECONDS)\n",
                                   static_cast<int>(getpid()), limit_seconds);
  if (length > 0) {
    [[maybe_unused]] const ssize_t written =
        write(STDERR_FILENO, text, static_cast<size_t>(length));
  }
  // libFuzzer's abort handler writes the input out as a crash.
  std::abort();
}

double LimitSeconds() {
  if (const char* text = std::getenv("PAVOKE_FUZZ_INPUT_CPU_SECONDS")) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end != text && *end == '\0' && value > 0) {
      return value;
    }
    std::fprintf(stderr, "PAVOKE_FUZZ_INPUT_CPU_SECONDS='%s' is not a positive number\n", text);
    std::exit(2);
  }
  return PAVOKE_FUZZ_INPUT_CPU_SECONDS;
}

bool StartTimer() {
  limit_seconds = LimitSeconds();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnLimit;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGXCPU, &action, nullptr) != 0) {
    return false;
  }
  sigevent event;
  std::memset(&event, 0, sizeof event);
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGXCPU;
  return timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &cpu_timer) == 0;
}

void Arm(double seconds) {
  itimerspec spec;
  std::memset(&spec, 0, sizeof spec);
  spec.it_value.tv_sec = static_cast<time_t>(seconds);
  spec.it_value.tv_nsec =
      static_cast<long>((seconds - static_cast<double>(spec.it_value.tv_sec)) * 1e9);
  timer_settime(cpu_timer, 0, &spec, nullptr);
}

}  // namespace

extern "C" int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!timer_ready) {
    if (!StartTimer()) {
      std::perror("the fuzz input's CPU-time timer");
      std::exit(2);
    }
    timer_ready = true;
  }
  // Relative to the CPU time spent so far, so the libFuzzer's own work between inputs is
  // never counted against the next one.
  Arm(limit_seconds);
  const int result = __real_LLVMFuzzerTestOneInput(data, size);
  Arm(0);
  return result;
}
