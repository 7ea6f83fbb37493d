// A settable clock and a gate for the appender's delayed tasks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "log/detail/appender.h"

namespace kesk::qlog::testing {

class FakeClock : public AppenderClock {
 public:
  time_t Now() override { return now; }
  int64_t Ticks() override { return ticks; }
  std::atomic<time_t> now{0};
  std::atomic<int64_t> ticks{2000000000};
};

// Holds the maintenance tasks until released (the test's end).
class Gate {
 public:
  comm::Thread::DelayWait Wait() {
    return [this](int64_t) {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [this] { return released_; });
    };
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
};

}  // namespace kesk::qlog::testing
