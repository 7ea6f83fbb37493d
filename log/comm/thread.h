// A thread wrapper with immediate and delayed start. The control record is shared by the
// Thread object and its running thread, so Thread(task).StartDelayed(ms) on a temporary is a
// fire-and-forget one-shot thread.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace kesk::comm {

class Runnable {
 public:
  virtual ~Runnable() = default;
  virtual void run() = 0;
};

template <class F>
class RunnableFunctor : public Runnable {
 public:
  explicit RunnableFunctor(F f) : f_(std::move(f)) {}
  void run() override { f_(); }

 private:
  F f_;
};

namespace detail {
struct ThreadRecord;
}

class Thread {
 public:
  // How a delayed start waits; the default sleeps. Tests pass a fake clock's wait.
  using DelayWait = std::function<void(int64_t ms)>;

  template <class F>
  explicit Thread(F task, bool outside_join = false, DelayWait delay_wait = nullptr)
      : Thread(static_cast<Runnable*>(new RunnableFunctor<F>(std::move(task))), outside_join,
               std::move(delay_wait)) {}
  Thread(Runnable* target, bool outside_join, DelayWait delay_wait);
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the task unless it runs already; 0, or -1 when the system refuses the thread.
  int Start();
  // The same, running the task after `ms` milliseconds.
  int StartDelayed(int64_t ms);
  // Waits with no time limit for the running task; returns at once on the task's own thread.
  void Join();
  bool IsRunning() const;

 private:
  int StartThread(int64_t delay_ms);

  detail::ThreadRecord* m_runableref;
  bool outside_join_;
};

}  // namespace kesk::comm
