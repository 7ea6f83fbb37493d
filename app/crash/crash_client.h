// The crash client: at start-up it builds the crash information block and installs its
// handlers; a crash is counted, the block completed and the crash reporter started with it,
// and the process ends with the exception code once the reporter releases it. Windows only.
#pragma once

#include <cstdint>

#include "app/crash/block/crash_block.h"
#include "ime/base/wide_string.h"

namespace pavoke::app {

// Start-up: the text-service DLL's version, the restart program, InstallCrashClient, and the
// reporter path from the install folder in the registry. Runs on the UI thread.
void SetupCrashReporting();

// Builds the block and installs the unhandled-exception filter (patching
// SetUnhandledExceptionFilter so that nothing replaces it) and the vectored handler. Does
// nothing when a block exists; installs nothing when the block cannot be allocated.
void InstallCrashClient(const char16_t* restart_program, uint16_t major, uint16_t minor,
                        uint32_t build);

// Shut-down: undoes the patch, reinstalls the previous filter, removes the vectored handler and
// frees the block and its range list. Does nothing without a block.
void UninstallCrashClient();

// Appends a range to the block's memory-range list; false without a block or when the list
// cannot grow.
bool AddCrashMemoryRange(uint64_t address, uint64_t size);

// Raises the count in the data folder's crash counter file; the folder is not created.
void IncrementCrashCount();
// The same for the counter file of a given data folder (with its trailing backslash).
void IncrementCrashCountIn(const ime::WideString& data_folder);

// The installed block (null when none) and the reporter path ("" when none was found).
const CrashReportBlock* CurrentCrashBlock();
const char16_t* CrashReporterPath();

}  // namespace pavoke::app
