// The x86 walker: the reporter's own in place of the system's.
#include <cstring>

#include "reporter/analysis/frame_walker_win_p.h"
#include "reporter/analysis/stack_walk_win.h"
#include "reporter/analysis/x86_stack_walk.h"
#include "reporter/analysis/x86_stack_walk_win.h"

namespace pavoke::reporter {
namespace {

// The constructor copies a whole CONTEXT out of the block, so both sizes must agree or the copy
// would take in the wrong bytes.
static_assert(sizeof(CONTEXT) == kContextBytes32);

DWORD CALLBACK ModuleBase(HANDLE process, DWORD address) {
  return static_cast<DWORD>(GetModuleBaseRoutine(process, address));
}

}  // namespace

ArchFrameWalker::ArchFrameWalker(HANDLE process, HANDLE thread, const CrashBlockCopy& block)
    : process_(process), thread_(thread) {
  std::memcpy(&context_, block.Bytes(field::kContext), sizeof context_);
  // Zeroing also clears the virtual flag, by which the x86 stepper tells the first call from later
  // ones.
  std::memset(&frame_, 0, sizeof frame_);
  frame_.AddrPC.Offset = static_cast<DWORD>(ContextRip(block));
  frame_.AddrPC.Mode = AddrModeFlat;
  frame_.AddrFrame.Offset = static_cast<DWORD>(ContextRbp(block));
  frame_.AddrFrame.Mode = AddrModeFlat;
}

// The frame and the context persist between calls, so each call goes on from the frame the last
// one left.
bool ArchFrameWalker::Next() {
  return StackWalkFallbackX86(kMachineI386, process_, thread_, &frame_, &context_,
                              ReadWalkerMemory<DWORD>, SymFunctionTableAccess, ModuleBase, nullptr,
                              kX86WalkChainThenScan);
}

}  // namespace pavoke::reporter
