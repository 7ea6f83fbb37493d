#include "app/http_client/thread_pool.h"

#include "app/base/log.h"
#include "app/base/qv_singleton.h"
#include "platform/win32.h"

namespace pavoke::app {

namespace {

// Workers call Win32 (they post to the event hub), so they are Win32 threads.
DWORD WINAPI ThreadStart(void* parameter) {
  auto* runnable = static_cast<qvRunnable*>(parameter);
  try {
    runnable->Run();
  } catch (...) {
    PV_LOG(kLogError, "ThreadPool", "ThreadPool::ThreadStart", "worker ended by an exception");
  }
  delete runnable;
  return 0;
}

}  // namespace

ThreadPool* ThreadPool::getInstance() { return qvSingleton<ThreadPool>::getInstance(); }

void ThreadPool::Post(TaskFunction function, void* argument) {
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.push_back(Task{function, argument});
    ++queueLength_;
  }
  queueReady_.notify_one();
  if (runningCount_.load() >= maxThreads_) return;
  {
    // An idle worker may already have taken the task.
    std::lock_guard<std::mutex> lock(queueLock_);
    if (queueLength_ == 0) return;
  }
  ++runningCount_;
  auto* runnable = new qvRunnableMemberFunction0<ThreadPool>(this, &ThreadPool::WorkerLoop);
  DWORD id = 0;
  HANDLE handle = CreateThread(nullptr, 0, &ThreadStart, runnable, 0, &id);
  if (handle == nullptr) {
    // The task stays queued for a worker started later.
    --runningCount_;
    delete runnable;
    PV_LOG(kLogError, "ThreadPool", "ThreadPool::Post", "CreateThread failed: {}", GetLastError());
    return;
  }
  threads_.push_back(Worker{handle, id});
}

size_t ThreadPool::queuedCount() {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queueLength_;
}

void ThreadPool::WorkerLoop() {
  // The loop ends only through an exception out of a task: the worker is then gone, and the
  // next Post may start another in its place.
  struct Ended {
    std::atomic<int32_t>& running;
    ~Ended() { --running; }
  } ended{runningCount_};
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(queueLock_);
      queueReady_.wait(lock, [this] { return !queue_.empty(); });
      task = queue_.front();
      queue_.pop_front();
      --queueLength_;
    }
    task.function(task.argument);
  }
}

}  // namespace pavoke::app
