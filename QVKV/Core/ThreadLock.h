// The store's re-entrant thread lock and its one-time runner.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace pavoke::qvkv {

class ThreadLock {
 public:
  ThreadLock();
  ~ThreadLock();
  ThreadLock(const ThreadLock&) = delete;
  ThreadLock& operator=(const ThreadLock&) = delete;

  // Sets the lock up (spin count 1024; the constructor does it); a failure is logged.
  void initialize();
  void lock();
  void unlock();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// 0 not run, 1 running, 2 done.
using ThreadOnceToken = std::atomic<int32_t>;

// Runs `fn` exactly once per token in the process; a caller that finds it running waits.
void ThreadOnce(ThreadOnceToken* token, void (*fn)());

// Holds a lock (anything with lock() and unlock()) for a scope.
template <typename Lock>
class ScopedLock {
 public:
  explicit ScopedLock(Lock& lock) : m_lock(lock) { m_lock.lock(); }
  ~ScopedLock() { m_lock.unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  Lock& m_lock;
};

}  // namespace pavoke::qvkv
