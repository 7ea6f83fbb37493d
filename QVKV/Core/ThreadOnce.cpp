/*
 * Runs a function once per token, with other callers polling; the function must return normally
 * and not re-enter with its own token, or waiters loop forever.
 */
#include <chrono>
#include <thread>

#include "QVKV/Core/ThreadLock.h"

namespace pavoke::qvkv {

void ThreadOnce(ThreadOnceToken* token, void (*fn)()) {
  for (;;) {
    int32_t expected = 0;
    if (token->compare_exchange_strong(expected, 1)) {
      fn();
      token->exchange(2);
      return;
    }
    if (expected == 2) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace pavoke::qvkv
