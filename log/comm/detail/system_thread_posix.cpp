/*
 * Gives a detached pthread a handle that can be waited on and closed. The PosixThread behind it is
 * shared by the running thread and the owner of the handle: ThreadMain runs the entry, sets ended
 * and wakes the waiters, and each side gives up its share through Release. A wait must therefore
 * come before the close.
 */
#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <mutex>

#include "log/comm/detail/system_thread.h"

namespace kesk::comm::detail {
namespace {

// A detached thread with a Win32-like handle: waitable, freed by the last of thread and
// closer.
struct PosixThread {
  SystemThreadEntry entry;
  void* arg;
  std::mutex mutex;
  std::condition_variable ended_cv;
  bool ended = false;
  int holders = 2;
};

// The caller holds the lock, which guards the count. Unlocking comes before the delete because the
// mutex lives inside the object, and a holder that is not the last must not touch it after
// unlocking.
void Release(PosixThread* t, std::unique_lock<std::mutex>& lock) {
  const bool last = --t->holders == 0;
  lock.unlock();
  if (last) delete t;
}

void* ThreadMain(void* param) {
  auto* t = static_cast<PosixThread*>(param);
  t->entry(t->arg);
  std::unique_lock<std::mutex> lock(t->mutex);
  t->ended = true;
  t->ended_cv.notify_all();
  Release(t, lock);
  return nullptr;
}

}  // namespace

bool StartSystemThread(SystemThreadEntry entry, void* arg, SystemThread* out) {
  auto* t = new PosixThread{entry, arg};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, ThreadMain, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // No thread was started, so the second share would never be released.
    delete t;
    return false;
  }
  out->handle = t;
  out->id = static_cast<uint64_t>(thread);
  return true;
}

void WaitSystemThread(void* handle) {
  auto* t = static_cast<PosixThread*>(handle);
  std::unique_lock<std::mutex> lock(t->mutex);
  t->ended_cv.wait(lock, [t] { return t->ended; });
}

void CloseSystemThread(void* handle) {
  auto* t = static_cast<PosixThread*>(handle);
  std::unique_lock<std::mutex> lock(t->mutex);
  Release(t, lock);
}

uint64_t CurrentSystemThreadId() { return static_cast<uint64_t>(pthread_self()); }

void YieldProcessorTime() { sched_yield(); }

}  // namespace kesk::comm::detail
