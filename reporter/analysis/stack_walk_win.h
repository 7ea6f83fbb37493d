// The walk of the crashing thread's stack from outside, over the system stack walker, starting
// from the thread context the crash client saved in the block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"
#include "reporter/analysis/call_stack.h"
#include "reporter/analysis/process_memory.h"
#include "reporter/common/local_drive.h"
#include "reporter/core/crash_block_copy.h"

namespace pavoke::reporter {

// What the walk may take of what is left before the release.
struct WalkBounds {
  // GetTickCount64's value past which no further frame is walked (logged, the frames so far
  // kept); 0: none.
  uint64_t deadline_ms = 0;
  // The names' byte budget shared with the crash text's module list (ReadLoaderModules).
  uint64_t* name_bytes_left = nullptr;
  // The loader list as read already for the report (null: the walk reads it), borrowed for the
  // walk.
  const std::vector<LoaderModule>* modules = nullptr;
};

// Walks at most FrameLimit(mini_dump_written) frames, and none past the bounds' deadline;
// `query` gives each candidate's status for the error module (GetErrorModuleInfo in the
// reporter).
CallStackResult WalkCallStack(HANDLE process, const CrashBlockCopy& block, bool mini_dump_written,
                              const ErrorModuleQuery& query, const AnalysisLog& log,
                              const WalkBounds& bounds = {});

// The crashed process's modules for the walker's callbacks on this thread, while it lives: the
// loader list read once, with the bounded walk of ReadLoaderModules.
class WalkModuleScope {
 public:
  WalkModuleScope(HANDLE process, const CrashBlockCopy& block, const AnalysisLog& log,
                  uint64_t* name_bytes_left = nullptr,
                  const std::vector<LoaderModule>* modules = nullptr);
  ~WalkModuleScope();
  WalkModuleScope(const WalkModuleScope&) = delete;
  WalkModuleScope& operator=(const WalkModuleScope&) = delete;

  // What the walker's callbacks look up (module_base_win.cpp).
  struct Modules;

 private:
  Modules* previous_ = nullptr;
  Modules* self_ = nullptr;
};

// The walker's module-base callback: the symbol handler's module, or the base of the module of
// the walk's list that holds the address (its symbols loaded from a local drive), or the
// allocation base of the address's region; 0 when unmapped.
DWORD64 CALLBACK GetModuleBaseRoutine(HANDLE process, DWORD64 address);
// The module base for the address, with the module's file name (narrow) and full path; the
// name "unknown" and the base (or the address) when no file is known.
DWORD64 GetModulePathForAddress(HANDLE process, DWORD64 address, std::string* name,
                                std::u16string* path);

// The error-module information of a module file, from its version resource, with the folders
// that decide its status: the Windows folder and the product tree.
ModuleStatus GetErrorModuleInfo(const std::u16string& path, const std::u16string& windows_folder,
                                const std::u16string& product_tree, ErrorModuleInfo* info,
                                const AnalysisLog& log);
// The query the walk uses: the system's Windows folder and the tree above the reporter's own.
ErrorModuleQuery SystemErrorModuleQuery(const AnalysisLog& log);

}  // namespace pavoke::reporter
