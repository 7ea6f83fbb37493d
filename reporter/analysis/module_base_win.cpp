// The module-base routine and module paths of the stack walks of both builds.
#include "reporter/analysis/stack_walk_win.h"

#include <dbghelp.h>
#include <psapi.h>

#include <cstring>

#include "reporter/analysis/win_text_p.h"

namespace pavoke::reporter {
namespace {

std::u16string ModuleFileAt(HANDLE process, DWORD64 base) {
  wchar_t file[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameExW(
      process, reinterpret_cast<HMODULE>(static_cast<uintptr_t>(base)), file, MAX_PATH);
  return n > 0 ? U(file) : std::u16string();
}

}  // namespace

DWORD64 CALLBACK GetModuleBaseRoutine(HANDLE process, DWORD64 address) {
  IMAGEHLP_MODULEW64 info;
  std::memset(&info, 0, sizeof info);
  info.SizeOfStruct = sizeof info;
  if (SymGetModuleInfoW64(process, address, &info)) return info.BaseOfImage;
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQueryEx(process, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), &region,
                     sizeof region) == 0) {
    return 0;
  }
  const DWORD64 base = reinterpret_cast<uintptr_t>(region.AllocationBase);
  const std::u16string file = ModuleFileAt(process, base);
  if (!file.empty()) {
    HANDLE handle = CreateFileW(W(file), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      SymLoadModuleExW(process, handle, W(file), nullptr, base, 0, nullptr, 0);
      CloseHandle(handle);
    }
  }
  return base;
}

DWORD64 GetModulePathForAddress(HANDLE process, DWORD64 address, std::string* name,
                                std::u16string* path) {
  const DWORD64 base = GetModuleBaseRoutine(process, address);
  const std::u16string file = base != 0 ? ModuleFileAt(process, base) : std::u16string();
  if (base != 0 && !file.empty()) {
    *name = ToAnsi(FileNameOf(file));
    *path = file;
    return base;
  }
  *name = "unknown";
  path->clear();
  return base != 0 ? base : address;
}

}  // namespace pavoke::reporter
