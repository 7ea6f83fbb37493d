// The x64 walker: the system's StackWalk64.
#include <cstring>

#include "reporter/analysis/frame_walker_win_p.h"
#include "reporter/analysis/stack_walk_win.h"

namespace pavoke::reporter {
namespace {

// ReadProcessMemory for the walker, reporting exactly what was copied.
BOOL CALLBACK ReadMemory(HANDLE process, DWORD64 address, PVOID buffer, DWORD size, LPDWORD read) {
  SIZE_T copied = 0;
  const BOOL ok = ReadProcessMemory(
      process, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), buffer, size, &copied);
  if (read != nullptr) *read = static_cast<DWORD>(copied);
  return ok && copied == size;
}

}  // namespace

ArchFrameWalker::ArchFrameWalker(HANDLE process, HANDLE thread, const CrashBlockCopy& block)
    : process_(process), thread_(thread) {
  std::memcpy(&context_, block.Bytes(field::kContext), sizeof context_);
  std::memset(&frame_, 0, sizeof frame_);
  frame_.AddrPC.Offset = ContextRip(block);
  frame_.AddrPC.Mode = AddrModeFlat;
  frame_.AddrFrame.Offset = ContextRbp(block);
  frame_.AddrFrame.Mode = AddrModeFlat;
}

bool ArchFrameWalker::Next() {
  return StackWalk64(IMAGE_FILE_MACHINE_AMD64, process_, thread_, &frame_, &context_, ReadMemory,
                     SymFunctionTableAccess64, GetModuleBaseRoutine, nullptr) != FALSE;
}

}  // namespace pavoke::reporter
