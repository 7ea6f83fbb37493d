// The dumps of the crashed process: the mini dump (type 32), the mid dump (2400) and the full
// dump (2407), each with the extra memory ranges and the program's three user streams.
#pragma once

#include <functional>
#include <string>

#include "platform/win32.h"
#include <dbghelp.h>

#include "reporter/analysis/dump_preparation.h"
#include "reporter/core/crash_block_copy.h"

namespace pavoke::reporter {

// The system writer's call, replaceable so that its failures can be staged.
using DumpWriterFn = std::function<BOOL(
    HANDLE process, DWORD process_id, HANDLE file, MINIDUMP_TYPE type,
    PMINIDUMP_EXCEPTION_INFORMATION exception, PMINIDUMP_USER_STREAM_INFORMATION streams,
    PMINIDUMP_CALLBACK_INFORMATION callback)>;

struct DumpRequest {
  HANDLE process = nullptr;  // borrowed; null: opened by id for the write
  DWORD process_id = 0;
  const CrashBlockCopy* block = nullptr;
  std::u16string path;  // the dump file of the type
  uint32_t type = kDumpTypeMini;
  // Run first for the full dump: clears the application's full-dump flag.
  std::function<void()> clear_full_dump_policy;
  AnalysisLog log;
  DumpWriterFn writer;  // empty: the system's MiniDumpWriteDump
};

// The most loader-list entries a process may have for the system's writer to be given it: the
// writer asks the list again for each module, so its time grows with the square of the count.
inline constexpr size_t kDumpWriterModuleLimit = 512;

// Prepares the ranges and the summary streams, then writes the dump. No dump (false) when the
// reporter's own bounded walk finds the loader list looping, past its limit or longer than
// kDumpWriterModuleLimit.
bool WriteDump(const DumpRequest& request);

// The write itself. Adds the range table as stream 0x10FFF, calls the writer with the streams
// in the order they were added and DumpCallback over `prep`, retrying as RunDumpAttempts says.
// A failed write deletes its file, so no torn dump is ever sent.
bool WriteMiniDump(DumpPreparation& prep, MINIDUMP_EXCEPTION_INFORMATION* exception,
                   const std::u16string& path, DWORD process_id, HANDLE process, uint32_t type,
                   const AnalysisLog& log, const DumpWriterFn& writer = nullptr);

// The writer's callback over a DumpPreparation: the memory callback takes the next range of
// its table and answers FALSE when the table is exhausted; the module callback leaves out
// (FALSE, no write flags) every module whose path is not on a local drive; every other callback
// is TRUE.
BOOL CALLBACK DumpCallback(PVOID prep, PMINIDUMP_CALLBACK_INPUT input,
                           PMINIDUMP_CALLBACK_OUTPUT output);

// Stream 0x11000 from the system's process records and the process's address space; false
// (and no stream) when the records cannot be had or hold no such process.
bool AddProcessInfoStream(DumpPreparation& prep, DWORD process_id, HANDLE process);
void SummarizeVirtualMemory(HANDLE process, ProcessSummary* summary);
// Stream 0x11001: the process's GDI and USER object counts.
bool AddGuiResourceStream(DumpPreparation& prep, HANDLE process);

}  // namespace pavoke::reporter
