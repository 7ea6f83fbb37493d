/*
 * Decides whether a crashed program's plug-in DLL may supply the detail package, then loads it,
 * calls it and copies what it returns. GetPluginPackage checks location, entry offset and signer
 * on the file before loading, since loading already runs the DLL's code, and repeats the location
 * and offset checks on the module that was mapped. A held file handle ties the two rounds
 * together. A refusal returns false, which tells the caller to use the zip.
 */
#include "reporter/detail/log_info_plugin_win.h"

#include <vector>

#include "platform/win32.h"
#include "reporter/detail/plugin_gate.h"

namespace pavoke::reporter {

namespace {

static_assert(sizeof(WCHAR) == sizeof(char16_t));
const WCHAR* W(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }

using LogInfoFn = int(__cdecl*)(const void* block, const WCHAR* crash_hash, const char* empty,
                                const WCHAR* mini_dump, const WCHAR* text_report,
                                const uint8_t** bytes, uint32_t* length, uintptr_t zero);

void Log(const UploadLog& log, const std::string& line) {
  if (log) log(line);
}

// Makes the path absolute and resolves "." and "..", which IsInProgramTree refuses. Empty on
// failure or when the result does not fit in MAX_PATH; the API then returns the length it needs,
// hence the upper check on `n`.
std::u16string FullPath(const std::u16string& path) {
  WCHAR full[MAX_PATH] = {};
  const DWORD n = GetFullPathNameW(W(path.c_str()), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(full), n);
}

// Ignores case by the system's ordinal rules, which also cover letters outside ASCII.
bool SamePath(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(W(std::u16string(a).c_str()), static_cast<int>(a.size()),
                              W(std::u16string(b).c_str()), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

// The file the loader really mapped for `module`: the system may hand back a module it holds
// under the same name in place of the file named.
std::u16string ModulePath(HMODULE module) {
  std::vector<WCHAR> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A length equal to the buffer size means the name was cut off, so the buffer doubles (260,
    // 520 and so on) and the call is repeated.
    if (n < buffer.size())
      return FullPath(std::u16string(reinterpret_cast<char16_t*>(buffer.data()), n));
    buffer.resize(buffer.size() * 2);
  }
}

// The mapped image's own headers, as far as its first region is readable.
bool IsExecutableInImage(HMODULE module, uint32_t offset) {
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(module, &region, sizeof(region)) == 0 || region.State != MEM_COMMIT) {
    return false;
  }
  // RegionSize limits the parser to pages known to be mapped; a section table reaching past them
  // makes the check fail.
  return IsExecutableOffset(reinterpret_cast<const uint8_t*>(module), region.RegionSize, offset);
}

}  // namespace

bool GetPluginPackage(const std::u16string& dll_path, const std::u16string& program_path,
                      uint32_t offset, const LogInfoArguments& arguments,
                      const PluginSignerCheck& signer_check, std::string& package,
                      const UploadLog& log) {
  Log(log, "GetLogInfo, dwGetLogInfoOff=" + std::to_string(static_cast<int32_t>(offset)));
  // An offset of 0 means that there is no entry to call.
  if (offset == 0 || dll_path.empty()) return false;
  const std::u16string dll = FullPath(dll_path);
  const std::u16string program = FullPath(program_path);
  if (dll.empty() || !IsInProgramTree(dll, program)) {
    Log(log, "GetLogInfo: the plug-in is not in the program's folder; the zip package is used");
    return false;
  }
  // Held from the checks to the unload: the file checked is the file loaded.
  HeldFile file;
  if (!file.Open(dll)) return false;
  // Only the first 64 KiB are examined. `read`, not the buffer's size, bounds the parsing, so the
  // zeros after a short file are not taken for headers.
  std::vector<uint8_t> headers(65536);
  DWORD read = 0;
  const bool headers_ok =
      ReadFile(file.handle(), headers.data(), static_cast<DWORD>(headers.size()), &read, nullptr) &&
      IsExecutableOffset(headers.data(), read, offset);
  std::u16string signer;
  // Stays false when a check refuses the plug-in or the load fails; `package` is then left as the
  // caller passed it.
  bool used = false;
  if (!headers_ok) {
    Log(log, "GetLogInfo: the entry offset is not in code; the zip package is used");
  } else if (!signer_check || !signer_check(file, signer)) {
    Log(log, "GetLogInfo: the plug-in is not trusted; the zip package is used");
  } else if (HMODULE module = LoadLibraryW(W(dll.c_str()))) {
    const std::u16string mapped = ModulePath(module);
    // An empty `mapped`, from a failed name query, differs from `dll` and is refused here too.
    if (!SamePath(mapped, dll) || !IsInProgramTree(mapped, program) ||
        !IsExecutableInImage(module, offset)) {
      Log(log, "GetLogInfo: the loaded module is not the plug-in checked; the zip package is used");
      FreeLibrary(module);
      return false;
    }
    // The entry is found by its offset from the load address, not by an export name: base
    // 0x10000000 and offset 0x1200 give 0x10001200.
    auto* entry = reinterpret_cast<LogInfoFn>(reinterpret_cast<uintptr_t>(module) + offset);
    // Start as null and zero, so a function that reports success without setting them yields an
    // empty package.
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    const int ok =
        entry(arguments.block, W(arguments.crash_hash.c_str()), "", W(arguments.mini_dump.c_str()),
              W(arguments.text_report.c_str()), &bytes, &length, 0);
    package.clear();
    if (ok != 0 && bytes != nullptr && length != 0) {
      package.assign(reinterpret_cast<const char*>(bytes), length);
    }
    // Comes after the copy, because the returned bytes may lie in memory that goes away with the
    // module.
    FreeLibrary(module);
    used = true;
  }
  return used;
}

}  // namespace pavoke::reporter
