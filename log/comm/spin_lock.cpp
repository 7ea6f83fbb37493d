/*
 * Takes the lock by compare-exchange, with growing pauses between attempts.
 */
#include "log/comm/spin_lock.h"

#include "log/comm/detail/system_thread.h"

namespace kesk::comm {

bool SpinLock::try_lock() {
  int32_t expected = 0;
  return state_.compare_exchange_strong(expected, 1, std::memory_order_acquire);
}

void SpinLock::lock() {
  while (true) {
    // Three attempts, followed by 2, 4 and 8 pauses; after that the thread gives up its time
    // slice, so a waiting holder can run and unlock.
    for (int pauses = 2; pauses <= 8; pauses *= 2) {
      if (try_lock()) return;
      for (int i = 0; i < pauses; ++i) __builtin_ia32_pause();
    }
    detail::YieldProcessorTime();
  }
}

}  // namespace kesk::comm
