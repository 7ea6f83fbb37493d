/*
 * Writes a dump of the crashed process through the system's MiniDumpWriteDump. WriteDump first
 * walks the loader lists and may refuse, then picks the exception pointers and collects memory
 * ranges and summary streams in a DumpPreparation. WriteMiniDump opens the file and a process
 * handle of its own, adds the range table and runs the writer, while DumpCallback hands out the
 * ranges from that same preparation. Ranges must therefore be added before WriteMiniDump is
 * called, and the preparation must stay alive and unchanged while the writer runs.
 */
#include "reporter/analysis/minidump_win.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "reporter/analysis/process_reader_win.h"
#include "reporter/analysis/stack_walk_win.h"
#include "reporter/analysis/text_format.h"
#include "reporter/analysis/win_text_p.h"

namespace pavoke::reporter {
namespace {

constexpr ULONG kSystemProcessInformation = 5;
// Cast to signed because the query returns a LONG; failure codes are then negative, which the
// status test after the loop uses.
constexpr LONG kStatusLengthMismatch = static_cast<LONG>(0xC0000004);
// The buffer grows by this many bytes per try: 102400, then 204800, and so on.
constexpr size_t kProcessBufferStep = 102400;

// The system's process record, as far as the summary reads it.
struct ProcessRecord {
  // Bytes from the start of this record to the next one; zero in the last record.
  ULONG NextEntryOffset;
  ULONG NumberOfThreads;
  LARGE_INTEGER WorkingSetPrivateSize;
  ULONG HardFaultCount;
  ULONG NumberOfThreadsHighWatermark;
  ULONGLONG CycleTime;
  LARGE_INTEGER CreateTime;
  LARGE_INTEGER UserTime;
  LARGE_INTEGER KernelTime;
  // The three ImageName fields are a UNICODE_STRING written out flat; on x64 the pointer's
  // alignment leaves four bytes of padding before it.
  USHORT ImageNameLength;
  USHORT ImageNameMaximumLength;
  PWSTR ImageNameBuffer;
  LONG BasePriority;
  // A process id carried in a pointer-sized field, so it is compared as an integer and is not a
  // handle to close.
  HANDLE UniqueProcessId;
  HANDLE InheritedFromUniqueProcessId;
  ULONG HandleCount;
  ULONG SessionId;
  ULONG_PTR UniqueProcessKey;
  SIZE_T PeakVirtualSize;
  SIZE_T VirtualSize;
  // Four bytes wide between pointer-sized fields: on x64 it sits at 0x80 and the next field at
  // 0x88.
  ULONG PageFaultCount;
  SIZE_T PeakWorkingSetSize;
  SIZE_T WorkingSetSize;
  SIZE_T QuotaPeakPagedPoolUsage;
  SIZE_T QuotaPagedPoolUsage;
  SIZE_T QuotaPeakNonPagedPoolUsage;
  SIZE_T QuotaNonPagedPoolUsage;
  SIZE_T PagefileUsage;
  SIZE_T PeakPagefileUsage;
  SIZE_T PrivatePageCount;
};
#ifdef _WIN64
// Records are copied out of the system's buffer byte for byte, so a field added, dropped or
// resized above would shift the later ones and give wrong numbers without an error. These checks
// stop the build instead.
static_assert(offsetof(ProcessRecord, UniqueProcessId) == 0x50);
static_assert(offsetof(ProcessRecord, PeakVirtualSize) == 0x70);
static_assert(offsetof(ProcessRecord, PrivatePageCount) == 0xC8);
#else
static_assert(offsetof(ProcessRecord, UniqueProcessId) == 0x44);
static_assert(offsetof(ProcessRecord, PrivatePageCount) == 0x84);
#endif

using NtQuerySystemInformationFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

// Finds an export of a module already loaded in this process; it loads nothing, and gives null
// when the module or the name is absent, so callers must test the result.
template <typename Fn>
Fn SystemFunction(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  return handle != nullptr
             ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name)))
             : nullptr;
}

// Sole owner of a handle: copying is deleted because two owners would close the same handle twice.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, while Close leaves null, so both mean
  // that nothing is held.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // May be called early and again by the destructor: the null left behind makes the second call do
  // nothing.
  void Close() {
    if (valid()) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// The exception as the block copied it, in this process, for the writer.
struct LocalException {
  EXCEPTION_RECORD record{};
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{};

  // The pointers refer to this object's own members, so it must stay in place and outlive the
  // writer's use of them.
  void Fill(const CrashBlockCopy& block) {
    static_assert(sizeof(EXCEPTION_RECORD) ==
                  (sizeof(void*) == 8 ? kExceptionRecordBytes64 : kExceptionRecordBytes32));
    static_assert(sizeof(CONTEXT) == (sizeof(void*) == 8 ? kContextBytes64 : kContextBytes32));
    std::memcpy(&record, block.Bytes(field::kExceptionRecord), sizeof record);
    std::memcpy(&context, block.Bytes(field::kContext), sizeof context);
    // A chained record's address belongs to the crashed process and would mean nothing when
    // followed in this one.
    record.ExceptionRecord = nullptr;
    // The parameter array has 15 slots; a damaged count of 40 becomes 15, so a reader going by the
    // count stays inside the array.
    record.NumberParameters =
        std::min<DWORD>(record.NumberParameters, EXCEPTION_MAXIMUM_PARAMETERS);
    pointers.ExceptionRecord = &record;
    pointers.ContextRecord = &context;
  }
};

}  // namespace

BOOL CALLBACK DumpCallback(PVOID param, PMINIDUMP_CALLBACK_INPUT input,
                           PMINIDUMP_CALLBACK_OUTPUT output) {
  if (input == nullptr || output == nullptr) return TRUE;
  if (input->CallbackType == ModuleCallback) {
    // The writer opens each module's file for its version: a network or device path would
    // have it reach out while the program waits. Such a module is left out.
    const wchar_t* path = input->Module.FullPath;
    if (path == nullptr || !IsLocalDrivePath(U(path))) {
      output->ModuleWriteFlags = 0;
      return FALSE;
    }
    return TRUE;
  }
  if (input->CallbackType != MemoryCallback) return TRUE;
  uint64_t address = 0;
  uint32_t size = 0;
  // One range per call: the position is kept in the preparation, not here, and FALSE tells the
  // writer there are no more.
  if (!static_cast<DumpPreparation*>(param)->NextRange(&address, &size)) return FALSE;
  output->MemoryBase = address;
  output->MemorySize = size;
  return TRUE;
}

// Steps through the address space from zero, region by region, free ones included, adding each to
// the summary. VirtualQueryEx returns no bytes past the last address it can describe, which ends
// the loop.
void SummarizeVirtualMemory(HANDLE process, ProcessSummary* summary) {
  uintptr_t address = 0;
  MEMORY_BASIC_INFORMATION region;
  while (VirtualQueryEx(process, reinterpret_cast<LPCVOID>(address), &region, sizeof region) ==
         sizeof region) {
    AddRegion(*summary, MemoryRegion{region.RegionSize, region.State, region.Type});
    const uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    // Stops when the end of the region wraps round: in a 32-bit build 0xFFFF0000 + 0x10000 gives
    // 0, and the walk would start over.
    if (next <= address) break;
    address = next;
  }
}

bool AddProcessInfoStream(DumpPreparation& prep, DWORD process_id, HANDLE process) {
  const auto query =
      SystemFunction<NtQuerySystemInformationFn>(L"ntdll.dll", "NtQuerySystemInformation");
  if (query == nullptr) return false;
  std::vector<uint8_t> buffer;
  ULONG returned = 0;
  LONG status = kStatusLengthMismatch;
  try {
    do {
      // The process list can grow between two calls, so the size is raised by a step and the query
      // repeated until it fits.
      buffer.resize(buffer.size() + kProcessBufferStep);
      status = query(kSystemProcessInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                     &returned);
    } while (status == kStatusLengthMismatch);
  } catch (const std::bad_alloc&) {
    return false;  // the summary is left out, the dump is still written
  }
  if (status < 0) return false;
  // The scan stays inside both what the system says it wrote and what was allocated; a returned
  // length of zero falls back to the buffer's size.
  const size_t end = std::min<size_t>(returned != 0 ? returned : buffer.size(), buffer.size());
  size_t at = 0;
  // A whole record must fit before the end, as the copy below takes its full size.
  while (at + sizeof(ProcessRecord) <= end) {
    ProcessRecord record;
    std::memcpy(&record, buffer.data() + at, sizeof record);
    if (reinterpret_cast<uintptr_t>(record.UniqueProcessId) == process_id) {
      ProcessSummary summary;
      summary.peak_working_set = record.PeakWorkingSetSize;
      summary.working_set = record.WorkingSetSize;
      summary.private_pages = record.PrivatePageCount;
      summary.page_faults = record.PageFaultCount;
      summary.peak_virtual_size = record.PeakVirtualSize;
      summary.virtual_size = record.VirtualSize;
      // The counters come from the system's record; the region totals need a walk through the
      // process's own address space.
      SummarizeVirtualMemory(process, &summary);
      return prep.AddDumpUserStream(kStreamProcessSummary,
                                    EncodeProcessSummary(summary, prep.layout()), false);
    }
    if (record.NextEntryOffset == 0) break;
    at += record.NextEntryOffset;
  }
  return false;
}

bool AddGuiResourceStream(DumpPreparation& prep, HANDLE process) {
  // GetGuiResources answers zero for a failure as well as for no objects, so a zero count in the
  // stream can mean either.
  const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  const DWORD user = GetGuiResources(process, GR_USEROBJECTS);
  return prep.AddDumpUserStream(kStreamGuiCounts, EncodeGuiCounts(gdi, user, prep.layout()), false);
}

bool WriteMiniDump(DumpPreparation& prep, MINIDUMP_EXCEPTION_INFORMATION* exception,
                   const std::u16string& path, DWORD process_id, HANDLE process, uint32_t type,
                   const AnalysisLog& log, const DumpWriterFn& writer) {
  log(u"开始创建dump文件, file=" + path + u", type=" + WidenBytes(DecimalDigits(type)));
  if (path.empty() || exception == nullptr) {
    log(u"Invalid parameters, file=" + path + u", exceptioninfo=" +
        WidenBytes(PointerText(reinterpret_cast<uintptr_t>(exception), kBuildLayout)));
    return false;
  }
  DeleteFileW(W(path));
  // Others may read the file while it is open but not write or delete it, which is why the failure
  // paths below close it before DeleteFileW.
  FileHandle file(CreateFileW(W(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  // A handle of the dump's own: the symbol handler keeps its state by handle, and the stack
  // walk may run beside the dump on the caller's.
  HANDLE opened = nullptr;
  if (process == nullptr) {
    opened = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id);
  } else if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &opened, 0, FALSE,
                              DUPLICATE_SAME_ACCESS)) {
    opened = nullptr;
  }
  if (opened == nullptr) {
    log(u"OpenProcess failed (" + WidenBytes(DecimalDigits(GetLastError())) + u")");
    file.Close();
    DeleteFileW(W(path));
    return false;
  }
  // From here on the name means the handle opened above, not the caller's; it is closed after the
  // write.
  process = opened;
  // Known to the symbol handler without invading the process: otherwise the writer does it,
  // and that loads every module the loader list names, from network paths too.
  const bool symbols = SymInitializeW(process, nullptr, FALSE) != FALSE;
  // The table is built from the ranges added so far, and must be in place before the streams are
  // gathered below.
  prep.AddDumpUserStream(kStreamRangeTable, prep.RangeTableStream(), false);

  std::vector<MINIDUMP_USER_STREAM> streams;
  for (const UserStream& stream : prep.streams()) {
    // Each entry points into the preparation's own bytes, nothing is copied, so no stream may be
    // added until the writer has finished.
    streams.push_back(MINIDUMP_USER_STREAM{stream.type, static_cast<ULONG>(stream.data.size()),
                                           const_cast<uint8_t*>(stream.data.data())});
  }
  MINIDUMP_USER_STREAM_INFORMATION stream_info{static_cast<ULONG>(streams.size()), streams.data()};
  MINIDUMP_CALLBACK_INFORMATION callback{DumpCallback, &prep};
  // The conditional makes a temporary in either case; binding it to a const reference keeps it
  // alive to the end of the function.
  const DumpWriterFn& write =
      writer
          ? writer
          : DumpWriterFn([](HANDLE p, DWORD id, HANDLE f, MINIDUMP_TYPE t,
                            PMINIDUMP_EXCEPTION_INFORMATION e, PMINIDUMP_USER_STREAM_INFORMATION s,
                            PMINIDUMP_CALLBACK_INFORMATION c) {
              return MiniDumpWriteDump(p, id, f, t, e, s, c);
            });
  const bool ok = RunDumpAttempts(
      [&](uint32_t* error) {
        if (write(process, process_id, file.get(), static_cast<MINIDUMP_TYPE>(type), exception,
                  &stream_info, &callback)) {
          return true;
        }
        *error = GetLastError();
        return false;
      },
      log);
  file.Close();
  // Symbol cleanup goes by the process handle, so it comes before that handle is closed, and is
  // skipped if the initialization failed.
  if (symbols) SymCleanup(process);
  CloseHandle(opened);
  if (!ok) {
    // A torn dump would only mislead whoever opens the package.
    DeleteFileW(W(path));
    return false;
  }
  prep.ResetNextRange();
  return true;
}

bool WriteDump(const DumpRequest& request) {
  const CrashBlockCopy& block = *request.block;
  HandleProcess reader(request.process);
  // The system's writer walks the loader list with no bound of its own, asking the list again
  // for every module: a looping list holds it for ever, a very long one for minutes.
  // Each of the three lists: the writers of different systems follow different ones.
  bool damaged = false;
  size_t modules = 0;
  for (const LoaderList list :
       {LoaderList::kLoadOrder, LoaderList::kMemoryOrder, LoaderList::kInitializationOrder}) {
    size_t links = 0;
    const LoaderListEnd end =
        WalkLoaderLinks(reader, block.Word(field::kProcessPeb), block.layout(), list, &links);
    // A list that cannot be read does not count as damage: with a zero PEB address each walk ends
    // unreadable with no links, and the dump goes ahead.
    damaged = damaged || end == LoaderListEnd::kLoop || end == LoaderListEnd::kTooLong;
    modules = std::max(modules, links);
  }
  // The longest of the three lists decides: 512 links still pass, 513 do not.
  if (damaged || modules > kDumpWriterModuleLimit) {
    if (request.log) {
      request.log(u"no dump: the loader list is damaged or holds " +
                  WidenBytes(DecimalDigits(modules)) + u" modules (the writer takes " +
                  WidenBytes(DecimalDigits(kDumpWriterModuleLimit)) + u" at most)");
    }
    return false;
  }
  // Placed after the refusal above, so a dump refused for its loader list leaves the flag alone.
  if (request.type == kDumpTypeFull && request.clear_full_dump_policy) {
    request.clear_full_dump_policy();
  }
  MINIDUMP_EXCEPTION_INFORMATION exception;
  exception.ThreadId = block.U32(field::kCrashThreadId);
  exception.ExceptionPointers = reinterpret_cast<PEXCEPTION_POINTERS>(
      static_cast<uintptr_t>(block.Word(field::kExceptionPointers)));
  exception.ClientPointers = TRUE;  // the pointers are the crashed process's
  // Declared at function level because the exception may point into it until WriteMiniDump
  // returns.
  LocalException local;
  if (!ExceptionPointersReadable(reader, block)) {
    // The writer copies the record's parameters by the count it reads: unreadable pointers
    // would have it copy whatever its buffers held. The block's copies stand in.
    if (request.log) {
      request.log(u"exception pointers at " +
                  WidenBytes(PointerText(block.Word(field::kExceptionPointers), kBuildLayout)) +
                  u" unreadable: the dump takes the crash block's record and context");
    }
    local.Fill(block);
    exception.ExceptionPointers = &local.pointers;
    exception.ClientPointers = FALSE;
  }

  DumpPreparation prep(block.layout());
  AddCrashRanges(prep, ContextRip(block), ExceptionOf(block));
  if (TakesProgramRanges(request.type)) {
    for (const MemoryRange& range :
         ReadProgramRanges(reader, block.Word(field::kMemoryRangeList), block.layout())) {
      prep.AddMemoryRange(range.address, range.size);
    }
  }
  // The results of both calls are ignored: a missing summary stream does not stop the dump.
  AddGuiResourceStream(prep, request.process);
  AddProcessInfoStream(prep, request.process_id, request.process);
  return WriteMiniDump(prep, &exception, request.path, request.process_id, request.process,
                       request.type, request.log, request.writer);
}

}  // namespace pavoke::reporter
