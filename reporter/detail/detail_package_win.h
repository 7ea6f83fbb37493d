// The reporter's own detail package ("detail2" of the details): an in-memory zip of the dump,
// the text report, the file inventory, the log records that the server's log rules select and
// the extra files named in the registry; and the copy of the crashed program's log that the
// rules read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reporter/common/server_config.h"
#include "reporter/upload/report_ack.h"

namespace pavoke::reporter {

// Packages of this many bytes or more are logged as over the size (the upload rebuilds a
// larger mid-dump package for the mini dump).
inline constexpr size_t kDetailSizeThreshold = 716800;

// The extra files' bytes in all, in any mode: as much as one file may have in internal mode, what
// a 32-bit reporter can still pack, encode and send beside its dumps.
inline constexpr uint64_t kExtraFilesBudget = 64u << 20;

// What goes into the zip; every path may name a missing file, which is then left out.
struct DetailSources {
  uint32_t dump_type = 2400;  // 2400: the mid dump; any other: the mini dump
  std::u16string app_name;    // names the entries
  std::u16string dump_path;   // the dump file of that type
  std::u16string text_path;   // the text report
  // Called after the dump and the text are added: returns once the inventory is written or
  // given up.
  std::function<void()> wait_for_inventory;
  std::u16string inventory_path;
  // The server's log rules, applied only for the messenger "KX" when the configuration had
  // some; each is matched against the call stack, the crash hash and the exception address.
  bool apply_log_filters = false;
  std::vector<LogFilter> log_filters;
  std::string call_stack;
  std::u16string crash_hash;
  std::u16string address_text;                 // "%p" of the exception address
  uint32_t session = 0;                        // the crashed program's log session
  std::function<std::u16string()> copied_log;  // asked on the first matching rule
  std::vector<std::u16string> extra_files;     // "ExtRptFile"
  // The most bytes that the extra files take in all: past it the rest are left out.
  uint64_t extra_files_budget = kExtraFilesBudget;
};

// The most of the crashed program's copied log that the log rules read: its tail.
inline constexpr size_t kCopiedLogTailLimit = 16u << 20;

// The finished zip; empty when no entry could be added.
std::string BuildDetailZip(const DetailSources& sources, const UploadLog& log);

// Copies the crashed program's log (the roaming folder's "Veltrix\Logs\<title>.tlg") to the
// report folder, replacing an older copy. `out` becomes the source when it exists, then the
// copy when `report_folder` is not empty. False without a program path, without the source,
// or when the copy failed.
bool CopyLogFiles(const std::u16string& program_path, const std::u16string& report_folder,
                  std::u16string& out);

}  // namespace pavoke::reporter
