#include "app/DictUpdate/dict_budget.h"

#include <algorithm>
#include <utility>

#include "app/base/log.h"

namespace pavoke::app {

DictBudget::DictBudget(uint64_t max_bytes, uint64_t reserve, FreeSpaceFn free_space,
                       std::u16string volume)
    : max_bytes_(max_bytes),
      reserve_(reserve),
      free_space_(std::move(free_space)),
      volume_(std::move(volume)) {}

bool DictBudget::Start(const char* what) {
  if (stopped_.load()) {
    ++cuts_;
    return false;
  }
  if (max_bytes_ > 0 && used_.load() >= max_bytes_) {
    Cut(true, what, 0);
    return false;
  }
  return Take(0, 0, what);
}

bool DictBudget::Take(uint64_t bytes, uint64_t more_on_disk, const char* what) {
  if (reserve_ > 0 && free_space_) {
    uint64_t free_bytes = 0;
    if (free_space_(volume_, &free_bytes) &&
        (free_bytes < reserve_ || free_bytes - reserve_ < more_on_disk)) {
      Cut(false, what, more_on_disk);
      return false;
    }
  }
  if (max_bytes_ == 0) {
    used_ += bytes;
    return true;
  }
  uint64_t used = used_.load();
  do {
    if (bytes > max_bytes_ - std::min(used, max_bytes_)) {
      Cut(true, what, bytes);
      return false;
    }
  } while (!used_.compare_exchange_weak(used, used + bytes));
  return true;
}

void DictBudget::Cut(bool budget, const char* what, uint64_t bytes) {
  // Whatever comes later would meet the same volume or the same spent budget: a long list
  // then costs no further transfer that would only be cut again.
  stopped_ = true;
  ++cuts_;
  std::atomic<bool>& logged = budget ? budget_logged_ : reserve_logged_;
  if (logged.exchange(true)) return;
  // The limits are build settings, which are never logged.
  PV_LOG(kLogWarning, "DictUpdate", "DictBudget::Take",
         "{} of {} bytes waits for a later cycle: {}", what, bytes,
         budget ? "the cycle's byte budget is spent" : "the volume is down to its reserve");
}

}  // namespace pavoke::app
