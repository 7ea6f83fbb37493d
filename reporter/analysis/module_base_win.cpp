// The module-base routine and module paths of the stack walks of both builds. The modules are
// the loader list's, read once per walk by the reporter's own bounded walk (never the system's
// list functions, which follow a looping list for ever), and only files on local drives are
// opened for their symbols.
#include "reporter/analysis/stack_walk_win.h"

#include <dbghelp.h>

#include <cstring>
#include <set>

#include "reporter/analysis/crash_text.h"
#include "reporter/analysis/process_reader_win.h"
#include "reporter/analysis/win_text_p.h"

namespace pavoke::reporter {
namespace {}  // namespace

// The walk's modules, for the walker's callbacks, which get no context of their own: the walk
// runs on one thread, and its callbacks on that thread.
struct WalkModuleScope::Modules {
  HANDLE process = nullptr;
  std::vector<LoaderModule> own;  // when the walk read the list itself
  const std::vector<LoaderModule>* modules = &own;
  std::set<uint64_t> loaded;  // the bases whose symbols were asked for
};

namespace {

thread_local WalkModuleScope::Modules* t_walk = nullptr;

const LoaderModule* ModuleAt(HANDLE process, DWORD64 address) {
  if (t_walk == nullptr || t_walk->process != process) return nullptr;
  for (const LoaderModule& module : *t_walk->modules) {
    if (address >= module.base && address - module.base < module.size) return &module;
  }
  return nullptr;
}

}  // namespace

WalkModuleScope::WalkModuleScope(HANDLE process, const CrashBlockCopy& block,
                                 const AnalysisLog& log, uint64_t* name_bytes_left,
                                 const std::vector<LoaderModule>* modules) {
  self_ = new Modules;
  self_->process = process;
  if (modules != nullptr) {
    self_->modules = modules;
  } else {
    HandleProcess reader(process);
    self_->own = ReadLoaderModules(reader, block.Word(field::kProcessPeb), block.layout(), log,
                                   nullptr, name_bytes_left);
  }
  previous_ = t_walk;
  t_walk = self_;
}

WalkModuleScope::~WalkModuleScope() {
  t_walk = previous_;
  delete self_;
}

DWORD64 CALLBACK GetModuleBaseRoutine(HANDLE process, DWORD64 address) {
  IMAGEHLP_MODULEW64 info;
  std::memset(&info, 0, sizeof info);
  info.SizeOfStruct = sizeof info;
  if (SymGetModuleInfoW64(process, address, &info)) return info.BaseOfImage;
  if (const LoaderModule* module = ModuleAt(process, address)) {
    // A network or device path would have the reporter reach out while the program waits.
    if (IsLocalDrivePath(module->full_path) && t_walk->loaded.insert(module->base).second) {
      HANDLE handle = CreateFileW(W(module->full_path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        SymLoadModuleExW(process, handle, W(module->full_path), nullptr, module->base, module->size,
                         nullptr, 0);
        CloseHandle(handle);
      }
    }
    return module->base;
  }
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQueryEx(process, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), &region,
                     sizeof region) == 0) {
    return 0;
  }
  return reinterpret_cast<uintptr_t>(region.AllocationBase);
}

DWORD64 GetModulePathForAddress(HANDLE process, DWORD64 address, std::string* name,
                                std::u16string* path) {
  const DWORD64 base = GetModuleBaseRoutine(process, address);
  const LoaderModule* module = ModuleAt(process, address);
  if (module != nullptr && !module->full_path.empty()) {
    *name = ToAnsi(FileNameOf(module->full_path));
    *path = module->full_path;
    return module->base;
  }
  *name = "unknown";
  path->clear();
  return base != 0 ? base : address;
}

}  // namespace pavoke::reporter
