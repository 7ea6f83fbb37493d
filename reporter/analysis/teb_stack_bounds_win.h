// After a stack overflow the crash client moves the crashing thread to a fresh stack and keeps
// the old stack's bounds in the block. While that thread's stack is walked, its TEB is given
// the old bounds back (the one write the reporter makes into the crashed process); Restore puts
// the fresh stack's bounds in again.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "reporter/core/crash_block_copy.h"

namespace pavoke::reporter {

// Both saved bounds non-zero: the crash came through the stack-overflow path.
bool HasSavedStackBounds(const CrashBlockCopy& block);

class TebStackBounds {
 public:
  // Reads the TEB's stack base and limit (the words at 8 and 16) and, when both reads succeed
  // with non-zero values, writes the block's saved bounds there. `process` needs memory-read,
  // memory-write and operation access.
  TebStackBounds(HANDLE process, const CrashBlockCopy& block);
  // Writes back the bounds read at construction, when they were replaced. Idempotent.
  bool Restore();
  ~TebStackBounds() { Restore(); }
  TebStackBounds(const TebStackBounds&) = delete;
  TebStackBounds& operator=(const TebStackBounds&) = delete;

  bool replaced() const { return replaced_; }

 private:
  HANDLE process_;
  uint64_t teb_;
  size_t word_;
  uint64_t base_ = 0, limit_ = 0;
  bool replaced_ = false;
};

}  // namespace pavoke::reporter
