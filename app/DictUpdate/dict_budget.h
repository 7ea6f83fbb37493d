// What one dictionary cycle may write: the bytes it downloads and unpacks in all, and the free
// space it must leave on the profile's volume. Shared by the cycle's transfers, which ask it on
// the HTTP client's workers, so every member is safe on any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace pavoke::app {

class DictBudget {
 public:
  // Free bytes for this user on the volume of `folder`; false when unknown (then only the
  // byte budget counts).
  using FreeSpaceFn = std::function<bool(const std::u16string& folder, uint64_t* free_bytes)>;

  // `max_bytes` 0: no byte budget; `reserve` 0 or no `free_space`: no free-space check.
  DictBudget(uint64_t max_bytes, uint64_t reserve, FreeSpaceFn free_space, std::u16string volume);
  DictBudget(const DictBudget&) = delete;
  DictBudget& operator=(const DictBudget&) = delete;

  // Before a transfer: false once anything of the cycle was refused (the cycle stops there),
  // when the budget is spent, or when the volume is down to its reserve.
  bool Start(const char* what);
  // Charges `bytes` more to the cycle when they fit its budget and the volume keeps the reserve
  // free after `more_on_disk` further bytes (`bytes` 0: the volume only); false, charging
  // nothing, otherwise, and the cycle starts nothing more. The first
  // refusal of each kind is logged with `what`; later ones are counted.
  bool Take(uint64_t bytes, uint64_t more_on_disk, const char* what);

  uint64_t used() const { return used_.load(); }
  // Refusals so far: things that wait for a later cycle.
  uint32_t cuts() const { return cuts_.load(); }

 private:
  void Cut(bool budget, const char* what, uint64_t bytes);

  const uint64_t max_bytes_;
  const uint64_t reserve_;
  const FreeSpaceFn free_space_;
  const std::u16string volume_;
  std::atomic<uint64_t> used_{0};
  std::atomic<uint32_t> cuts_{0};
  std::atomic<bool> stopped_{false};
  std::atomic<bool> budget_logged_{false};
  std::atomic<bool> reserve_logged_{false};
};

}  // namespace pavoke::app
