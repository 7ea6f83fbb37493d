// A small first-in, first-out pool that runs the HTTP client's transfers away from the UI
// thread: at most two Win32 worker threads, started on demand and kept until the process
// ends (there is no shut-down; a task still running at exit ends with the process).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace pavoke::app {

// Something a new thread runs; the thread deletes it after Run().
class qvRunnable {
 public:
  virtual ~qvRunnable() = default;
  virtual void Run() = 0;
};

template <typename T>
class qvRunnableMemberFunction0 : public qvRunnable {
 public:
  qvRunnableMemberFunction0(T* object, void (T::*function)())
      : object_(object), function_(function) {}
  void Run() override { (object_->*function_)(); }

 private:
  T* object_;
  void (T::*function_)();
};

class ThreadPool {
 public:
  using TaskFunction = void (*)(void*);

  // The process's pool, created on first use and never destroyed.
  static ThreadPool* getInstance();

  // A pool of its own (tests); its workers, once started, never end, so it must never be
  // destroyed.
  ThreadPool() = default;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues the task and starts a worker when none is free and fewer than two exist. Callers
  // post from one thread at a time (the UI thread).
  void Post(TaskFunction function, void* argument);

  int32_t runningCount() const { return runningCount_.load(); }
  // Tasks posted and not yet taken by a worker.
  size_t queuedCount();

 private:
  struct Task {
    TaskFunction function;
    void* argument;
  };
  struct Worker {
    void* handle;
    uint32_t id;
  };

  void WorkerLoop();

  std::atomic<int32_t> runningCount_{0};
  int32_t maxThreads_ = 2;
  std::mutex queueLock_;
  std::condition_variable queueReady_;
  std::deque<Task> queue_;
  size_t queueLength_ = 0;
  std::vector<Worker> threads_;
};

}  // namespace pavoke::app
