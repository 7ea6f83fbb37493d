// The x86 build's walk of the crashing thread's stack: the own walker in place of the system's,
// everything else as in the x64 walk.
#include "reporter/analysis/stack_walk_win.h"

#include <dbghelp.h>

#include <cstring>

#include "platform/scoped_handle.h"
#include "reporter/analysis/text_format.h"
#include "reporter/analysis/x86_stack_walk.h"
#include "reporter/analysis/x86_stack_walk_win.h"

namespace pavoke::reporter {
namespace {

static_assert(sizeof(CONTEXT) == kContextBytes32);

BOOL CALLBACK ReadMemory(HANDLE process, DWORD address, PVOID buffer, DWORD size, LPDWORD read) {
  SIZE_T copied = 0;
  const BOOL ok = ReadProcessMemory(
      process, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), buffer, size, &copied);
  if (read != nullptr) *read = static_cast<DWORD>(copied);
  return ok && copied == size;
}

DWORD CALLBACK ModuleBase(HANDLE process, DWORD address) {
  return static_cast<DWORD>(GetModuleBaseRoutine(process, address));
}

}  // namespace

CallStackResult WalkCallStack(HANDLE process, const CrashBlockCopy& block, bool mini_dump_written,
                              const ErrorModuleQuery& query, const AnalysisLog& log) {
  const int limit = FrameLimit(mini_dump_written);
  const ExceptionFacts exception = ExceptionOf(block);
  CallStackBuilder builder(exception.address, block.layout(), query);

  SymInitializeW(process, nullptr, TRUE);
  SymSetOptions(0x692);
  CONTEXT context;
  std::memcpy(&context, block.Bytes(field::kContext), sizeof context);
  STACKFRAME frame;
  std::memset(&frame, 0, sizeof frame);
  frame.AddrPC.Offset = static_cast<DWORD>(ContextRip(block));
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = static_cast<DWORD>(ContextRbp(block));
  frame.AddrFrame.Mode = AddrModeFlat;
  platform::ScopedHandle thread(
      OpenThread(THREAD_QUERY_INFORMATION, FALSE, block.U32(field::kCrashThreadId)));

  for (int level = 0; level < limit; ++level) {
    if (!StackWalkFallbackX86(kMachineI386, process, thread.get(), &frame, &context, ReadMemory,
                              SymFunctionTableAccess, ModuleBase, nullptr, kX86WalkChainThenScan)) {
      log(u"KX StackWalk. Failed! Level[" + WidenBytes(DecimalDigits(level)) + u"]");
      break;
    }
    const DWORD pc = frame.AddrPC.Offset;
    if (pc == 0) {
      log(u"KX StackWalk. Offset is zero! Level[" + WidenBytes(DecimalDigits(level)) + u"]");
      continue;
    }
    FrameModule module;
    module.base = GetModulePathForAddress(process, pc, &module.file_name, &module.path);
    builder.AddFrame(pc, module,
                     {frame.Params[0], frame.Params[1], frame.Params[2], frame.Params[3]});
  }
  SymCleanup(process);
  return builder.Finish();
}

}  // namespace pavoke::reporter
