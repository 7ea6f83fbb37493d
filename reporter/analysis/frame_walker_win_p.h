// The architecture's walker over the crashing thread, one frame per step, starting from the
// context the crash client saved in the block: the system walker on x64
// (stack_walk_win.cpp), the reporter's own on x86 (x86_call_stack_win.cpp). The frame loop
// over it is shared (call_stack_walk_win.cpp).
#pragma once

#include <array>
#include <cstdint>

#include "platform/win32.h"
#include "reporter/core/crash_block_copy.h"

#include <dbghelp.h>

namespace pavoke::reporter {

// ReadProcessMemory for the walkers, reporting exactly what was copied.
template <typename Address>
BOOL CALLBACK ReadWalkerMemory(HANDLE process, Address address, PVOID buffer, DWORD size,
                               LPDWORD read) {
  SIZE_T copied = 0;
  const BOOL ok = ReadProcessMemory(
      process, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), buffer, size, &copied);
  if (read != nullptr) *read = static_cast<DWORD>(copied);
  return ok && copied == size;
}

class ArchFrameWalker {
 public:
  ArchFrameWalker(HANDLE process, HANDLE thread, const CrashBlockCopy& block);
  // Moves to the next frame; false when the walker can go no further.
  bool Next();
  uint64_t pc() const { return frame_.AddrPC.Offset; }
  std::array<uint64_t, 4> params() const {
    return {frame_.Params[0], frame_.Params[1], frame_.Params[2], frame_.Params[3]};
  }

 private:
  HANDLE process_;
  HANDLE thread_;
  // The walker changes the context as it goes: a private copy, aligned as the system's.
  alignas(16) CONTEXT context_;
#ifdef _WIN64
  STACKFRAME64 frame_;
#else
  STACKFRAME frame_;
#endif
};

}  // namespace pavoke::reporter
