// A spin lock for a few field updates: compare-exchange with a short back-off, then a yield.
#pragma once

#include <atomic>
#include <cstdint>

namespace kesk::comm {

class SpinLock {
 public:
  void lock();
  bool try_lock();
  void unlock() { state_.exchange(0, std::memory_order_release); }
  bool islocked() const { return state_.load(std::memory_order_relaxed) != 0; }

 private:
  std::atomic<int32_t> state_{0};
};

class SpinLockGuard {
 public:
  explicit SpinLockGuard(SpinLock& lock) : lock_(lock) { lock_.lock(); }
  ~SpinLockGuard() { lock_.unlock(); }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;

 private:
  SpinLock& lock_;
};

}  // namespace kesk::comm
