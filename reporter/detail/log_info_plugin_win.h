// The log-info plug-in of a crashed program: a DLL named by the crash block whose function at
// an entry offset hands back the detail package in place of the reporter's own zip.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "reporter/trust/trust_win.h"
#include "reporter/upload/report_ack.h"

namespace pavoke::reporter {

// What the plug-in's function is given.
struct LogInfoArguments {
  const void* block = nullptr;  // the reporter's copy of the crash block
  std::u16string crash_hash;
  std::u16string mini_dump;
  std::u16string text_report;
};

// True when a signed, trusted publisher signed the held file (HeldFile::IsTrusted, the check
// of the helper tool); the name is handed back.
using PluginSignerCheck = std::function<bool(const HeldFile& file, std::u16string& signer)>;

// Loads the plug-in and calls it when it lies in the folder tree of `program_path` (the crashed
// process's real image, not the block's claim), passes the signer check and its offset falls in
// an executable section; the file is held without write or delete sharing from the checks until
// it is unloaded. After loading, the module the loader mapped must be that very file, and the
// offset must fall in code of the mapped image too. True when the plug-in was used:
// `package` then holds a copy of its bytes (empty when it failed). False selects the zip.
bool GetPluginPackage(const std::u16string& dll_path, const std::u16string& program_path,
                      uint32_t offset, const LogInfoArguments& arguments,
                      const PluginSignerCheck& signer_check, std::string& package,
                      const UploadLog& log);

}  // namespace pavoke::reporter
