// The x64 walker: the system's StackWalk64.
#include <cstring>

#include "reporter/analysis/frame_walker_win_p.h"
#include "reporter/analysis/stack_walk_win.h"

namespace pavoke::reporter {

ArchFrameWalker::ArchFrameWalker(HANDLE process, HANDLE thread, const CrashBlockCopy& block)
    : process_(process), thread_(thread) {
  // StackWalk64 changes the context as it unwinds, so the walker works on its own copy and the
  // block stays as captured.
  std::memcpy(&context_, block.Bytes(field::kContext), sizeof context_);
  std::memset(&frame_, 0, sizeof frame_);
  frame_.AddrPC.Offset = ContextRip(block);
  frame_.AddrPC.Mode = AddrModeFlat;
  frame_.AddrFrame.Offset = ContextRbp(block);
  frame_.AddrFrame.Mode = AddrModeFlat;
}

// Each call advances frame_ and context_ in place, so frames come once and in order, and a walk
// can't be restarted on the same object.
bool ArchFrameWalker::Next() {
  return StackWalk64(IMAGE_FILE_MACHINE_AMD64, process_, thread_, &frame_, &context_,
                     ReadWalkerMemory<DWORD64>, SymFunctionTableAccess64, GetModuleBaseRoutine,
                     nullptr) != FALSE;
}

}  // namespace pavoke::reporter
