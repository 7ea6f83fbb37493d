/*
 * Runs a task on a system thread, with a control record that outlives whichever of its two holders
 * goes first. The Thread object holds the record from constructor to destructor; StartThread adds
 * a hold for the run, which StartRoutine gives back at its end. The last hold takes the task and
 * the record with it, so destroying the object neither stops a running task nor waits for it. The
 * record's spin lock guards its state but is not held while the task runs or Join waits.
 */
#include "log/comm/thread.h"

#include <chrono>
#include <thread>

#include "log/comm/assert.h"
#include "log/comm/detail/system_thread.h"
#include "log/comm/spin_lock.h"

namespace kesk::comm {
namespace detail {

// Every field changes only under `_lock`; the record is freed by the last of its holders.
struct ThreadRecord {
  Runnable* target = nullptr;
  int count = 0;
  SystemThread thread;
  // When true, the ending thread leaves its handle open, because someone may still be waiting on
  // it.
  bool isjoined = false;
  // True before the first start too, so Start goes ahead and Join returns at once.
  bool isended = true;
  bool isinthread = false;
  // Milliseconds to wait before the task; negative means no wait.
  int64_t delay = -1;
  Thread::DelayWait delay_wait;
  SpinLock _lock;
};

namespace {

void CloseHandleOf(ThreadRecord* record) {
  if (record->thread.handle != nullptr) {
    CloseSystemThread(record->thread.handle);
    record->thread.handle = nullptr;
  }
}

// Called with the spin lock held; releases it.
void ReleaseHold(ThreadRecord* runableref) {
  auto& count = runableref->count;
  auto& _lock = runableref->_lock;
  KESK_ASSERT(0 < count);
  KESK_ASSERT(_lock.islocked());
  --count;
  // Decided under the lock: once it is released, another holder may free the record, so only the
  // last one may touch it again.
  const bool last = count == 0;
  _lock.unlock();
  if (!last) return;
  delete runableref->target;
  runableref->target = nullptr;
  const bool isended = runableref->isended;
  KESK_ASSERT(0 == count);
  KESK_ASSERT(isended);
  CloseHandleOf(runableref);
  delete runableref;
}

void StartRoutine(void* arg) {
  auto* runableref = static_cast<ThreadRecord*>(arg);
  int64_t delay = -1;
  {
    SpinLockGuard guard(runableref->_lock);
    KESK_ASSERT(runableref != 0);
    KESK_ASSERT(runableref->target != 0);
    KESK_ASSERT(!runableref->isinthread);
    runableref->isinthread = true;
    delay = runableref->delay;
  }
  // A delay of 0 still goes through delay_wait, unlike the -1 of a plain Start.
  if (delay >= 0) {
    if (runableref->delay_wait) {
      runableref->delay_wait(delay);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
  }
  runableref->target->run();
  // Locked by hand and not with a guard: ReleaseHold unlocks and may delete the record, and a
  // guard would then unlock freed memory.
  runableref->_lock.lock();
  KESK_ASSERT(runableref != 0);
  KESK_ASSERT(runableref->target != 0);
  KESK_ASSERT(runableref->isinthread);
  runableref->isinthread = false;
  runableref->isended = true;
  // A joiner owns the handle until the record goes.
  if (!runableref->isjoined) CloseHandleOf(runableref);
  runableref->isjoined = false;
  ReleaseHold(runableref);
}

}  // namespace
}  // namespace detail

Thread::Thread(Runnable* target, bool outside_join, DelayWait delay_wait)
    : m_runableref(new detail::ThreadRecord), outside_join_(outside_join) {
  m_runableref->target = target;
  m_runableref->count = 1;
  m_runableref->delay_wait = std::move(delay_wait);
}

Thread::~Thread() {
  m_runableref->_lock.lock();
  detail::ReleaseHold(m_runableref);
}

int Thread::Start() { return StartThread(-1); }

int Thread::StartDelayed(int64_t ms) { return StartThread(ms < 0 ? 0 : ms); }

int Thread::StartThread(int64_t delay_ms) {
  SpinLockGuard guard(m_runableref->_lock);
  // A second start during a run reports success without starting anything.
  if (!m_runableref->isended) return 0;
  // The handle of an earlier, joined run.
  detail::CloseHandleOf(m_runableref);
  m_runableref->isended = false;
  m_runableref->isjoined = outside_join_;
  m_runableref->delay = delay_ms;
  // The hold of the new thread is counted before the thread exists, so the record cannot go away
  // under it.
  ++m_runableref->count;
  // The spin lock is still held here, so StartRoutine waits at its first lock until the thread's
  // handle and id are stored in the record.
  if (detail::StartSystemThread(detail::StartRoutine, m_runableref, &m_runableref->thread)) {
    return 0;
  }
  assert_fail(__FILE__, __LINE__, __PRETTY_FUNCTION__, "thrd_success == ret");
  m_runableref->isended = true;
  // Gives the thread's hold back; the object's own hold keeps the record.
  --m_runableref->count;
  return -1;
}

void Thread::Join() {
  m_runableref->_lock.lock();
  if (m_runableref->isended) {
    m_runableref->_lock.unlock();
    return;
  }
  KESK_ASSERT(!m_runableref->isjoined);
  m_runableref->isjoined = true;
  // Copied under the lock and waited on outside it, since the ending thread needs the lock to
  // finish.
  const detail::SystemThread thread = m_runableref->thread;
  m_runableref->_lock.unlock();
  // A task that joins its own thread would wait for itself forever.
  if (thread.id == detail::CurrentSystemThreadId()) return;
  detail::WaitSystemThread(thread.handle);
}

bool Thread::IsRunning() const {
  SpinLockGuard guard(m_runableref->_lock);
  return !m_runableref->isended;
}

}  // namespace kesk::comm
