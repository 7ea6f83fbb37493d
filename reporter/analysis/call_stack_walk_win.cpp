#include "platform/scoped_handle.h"
#include "reporter/analysis/frame_walker_win_p.h"
#include "reporter/analysis/stack_walk_win.h"
#include "reporter/analysis/text_format.h"

namespace pavoke::reporter {
namespace {

// Undecorated names, line loading, ignore CodeView records, fail critical errors, exact
// symbols.
constexpr DWORD kSymbolOptions = 0x692;

}  // namespace

CallStackResult WalkCallStack(HANDLE process, const CrashBlockCopy& block, bool mini_dump_written,
                              const ErrorModuleQuery& query, const AnalysisLog& log,
                              const WalkBounds& bounds) {
  const int limit = FrameLimit(mini_dump_written);
  const ExceptionFacts exception = ExceptionOf(block);
  CallStackBuilder builder(exception.address, block.layout(), query);

  // Not invading the process: the symbol handler would walk the loader list itself, without
  // end when it loops, and open every module file it names, network paths too.
  SymInitializeW(process, nullptr, FALSE);
  SymSetOptions(kSymbolOptions);
  const WalkModuleScope modules(process, block, log, bounds.name_bytes_left, bounds.modules);
  platform::ScopedHandle thread(
      OpenThread(THREAD_QUERY_INFORMATION, FALSE, block.U32(field::kCrashThreadId)));
  ArchFrameWalker walker(process, thread.get(), block);
  for (int level = 0; level < limit; ++level) {
    // The crashed program waits for the walk: it ends with the time left before the release.
    if (bounds.deadline_ms != 0 && GetTickCount64() >= bounds.deadline_ms) {
      log(u"stack walk cut at level " + WidenBytes(DecimalDigits(level)) +
          u": no time left before the release");
      break;
    }
    if (!walker.Next()) {
      log(u"KX StackWalk. Failed! Level[" + WidenBytes(DecimalDigits(level)) + u"]");
      break;
    }
    const uint64_t pc = walker.pc();
    if (pc == 0) {
      log(u"KX StackWalk. Offset is zero! Level[" + WidenBytes(DecimalDigits(level)) + u"]");
      continue;
    }
    FrameModule module;
    module.base = GetModulePathForAddress(process, pc, &module.file_name, &module.path);
    builder.AddFrame(pc, module, walker.params());
  }
  SymCleanup(process);
  return builder.Finish();
}

}  // namespace pavoke::reporter
