#include "reporter/analysis/stack_walk_win.h"

#include <dbghelp.h>

#include <cstring>
#include <vector>

#include "reporter/analysis/text_format.h"
#include "reporter/analysis/win_text_p.h"

namespace pavoke::reporter {
namespace {

// Undecorated names, line loading, ignore CodeView records, fail critical errors, exact
// symbols.
constexpr DWORD kSymbolOptions = 0x692;

// ReadProcessMemory for the walker, reporting exactly what was copied.
BOOL CALLBACK ReadMemory(HANDLE process, DWORD64 address, PVOID buffer, DWORD size, LPDWORD read) {
  SIZE_T copied = 0;
  const BOOL ok = ReadProcessMemory(
      process, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), buffer, size, &copied);
  if (read != nullptr) *read = static_cast<DWORD>(copied);
  return ok && copied == size;
}

class ThreadHandle {
 public:
  explicit ThreadHandle(DWORD id) : handle_(OpenThread(THREAD_QUERY_INFORMATION, FALSE, id)) {}
  ~ThreadHandle() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

CallStackResult WalkCallStack(HANDLE process, const CrashBlockCopy& block, bool mini_dump_written,
                              const ErrorModuleQuery& query, const AnalysisLog& log) {
  const int limit = FrameLimit(mini_dump_written);
  const ExceptionFacts exception = ExceptionOf(block);
  CallStackBuilder builder(exception.address, block.layout(), query);

  SymInitializeW(process, nullptr, TRUE);
  SymSetOptions(kSymbolOptions);
  // The walker changes the context as it goes: a private copy, aligned as the system's.
  alignas(16) CONTEXT context;
  std::memcpy(&context, block.Bytes(field::kContext), sizeof context);
  STACKFRAME64 frame;
  std::memset(&frame, 0, sizeof frame);
  frame.AddrPC.Offset = ContextRip(block);
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = ContextRbp(block);
  frame.AddrFrame.Mode = AddrModeFlat;
  ThreadHandle thread(block.U32(field::kCrashThreadId));

  for (int level = 0; level < limit; ++level) {
    if (!StackWalk64(IMAGE_FILE_MACHINE_AMD64, process, thread.get(), &frame, &context, ReadMemory,
                     SymFunctionTableAccess64, GetModuleBaseRoutine, nullptr)) {
      log(u"KX StackWalk. Failed! Level[" + WidenBytes(DecimalDigits(level)) + u"]");
      break;
    }
    const DWORD64 pc = frame.AddrPC.Offset;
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
