// The crash text report of a crashed process, its crash hash and its CrashInfo value.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "reporter/analysis/call_stack.h"
#include "reporter/analysis/crash_signature.h"
#include "reporter/analysis/process_memory.h"
#include "reporter/core/crash_block_copy.h"

namespace pavoke::reporter {

// What the report takes from the system-information and report-file helpers.
struct CrashTextHelpers {
  std::function<std::u16string()> os_cpu_line;
  std::function<std::u16string(const CrashBlockCopy& block)> exception_name;
  // The version and build-time text of a file; sets the copyright, the signer and whether
  // the file counts as untrusted.
  std::function<std::u16string(const std::u16string& path, std::u16string* copyright,
                               std::u16string* signer, bool* untrusted)>
      file_info;
  // Writes the text as UTF-8 with a byte-order mark, replacing an older file.
  std::function<bool(const std::u16string& path, const std::u16string& text)> create_txt_file;
  // The module list opens files for their information while the crashed program waits: past
  // this long the remaining modules are listed without it. `now_ms` (null: the tick count)
  // tells the time.
  uint32_t module_info_ms = kModuleInfoBudgetMs;
  std::function<uint64_t()> now_ms;
  // The names' byte budget the module list shares with the stack walk (ReadLoaderModules);
  // null: a budget of its own.
  uint64_t* name_bytes_left = nullptr;
  // The loader list as read already for the report (null: the module list reads it).
  const std::vector<LoaderModule>* modules = nullptr;

  static constexpr uint32_t kModuleInfoBudgetMs = 10000;
};

struct CrashText {
  std::u16string text;
  std::u16string crash_hash;
  std::string crash_info;
  bool written = false;  // the report file
};

// Builds the report in its order (time, call stack, keys, template, signature line,
// CrashInfo) and writes it to `path`. The hash and CrashInfo are there even when the write
// fails.
CrashText ComposeCrashText(HANDLE process, const CrashBlockCopy& block, const CallStackResult& walk,
                           const std::u16string& path, const CrashTextHelpers& helpers,
                           const AnalysisLog& log);

// The module section's limit, in UTF-16 units (the text goes to a zip entry of 5 MiB at most,
// and a unit is up to three bytes there): past it the remaining modules are only counted.
inline constexpr size_t kModuleSectionUnits = 1u << 20;

// The module section: the loader list in load order, then the untrusted modules, both within
// kModuleSectionUnits together; a cut is logged and ends the section with a line.
std::u16string ListModules(CrashedProcess& process, const CrashBlockCopy& block,
                           const CrashTextHelpers& helpers, const AnalysisLog& log);
// The window section: each top-level window of the process, then its descendants.
std::u16string ListWindows(DWORD process_id);

}  // namespace pavoke::reporter
