// The companion's lazily made process-wide objects: created on first use under a lock, their
// destroy functions recorded in a table that nothing runs, so they live until the process
// ends. A class made this way befriends qvSingleton<T> and offers getInstance through it.
#pragma once

#include <atomic>
#include <mutex>

namespace pavoke::app {

class SingletonHelper {
 public:
  using DestroyFunction = void (*)();
  static constexpr int kCapacity = 256;

  // Records `destroy`; past 256 records it logs an error and drops it.
  static void Add(DestroyFunction destroy);
};

template <typename T>
class qvSingleton {
 public:
  // Any thread; exactly one instance is made.
  static T* getInstance() {
    T* instance = s_instance.load(std::memory_order_acquire);
    if (instance) return instance;
    std::lock_guard<std::mutex> guard(s_lock);
    instance = s_instance.load(std::memory_order_relaxed);
    if (!instance) {
      instance = new T();
      s_instance.store(instance, std::memory_order_release);
      SingletonHelper::Add(&destroy);
    }
    return instance;
  }

 private:
  static void destroy() { delete s_instance.exchange(nullptr); }

  static inline std::atomic<T*> s_instance{nullptr};
  static inline std::mutex s_lock;
};

}  // namespace pavoke::app
