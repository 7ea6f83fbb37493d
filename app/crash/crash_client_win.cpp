/*
 * Turns a fatal exception into a hand-over to a separate reporter process. Crashes arrive by two
 * ways, the unhandled-exception filter and a vectored handler that picks out heap corruption and
 * stack overflow, and both go through OnUnhandledException to LaunchBugReporter, which stops the
 * other threads, completes the block and waits for the reporter. All of it works on the one
 * `client` state, whose block and lock must exist before a handler is installed.
 * SetupCrashReporting fills in the reporter path only after installation; a crash in between finds
 * it empty and is left to the system.
 */
#include "app/crash/crash_client.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/base/install_path.h"
#include "app/crash/crash_counter.h"
#include "app/crash/detail/load_time.h"
#include "app/crash/detail/system_function_win.h"
#include "app/crash/detail/thread_environment.h"
#include "app/crash/block/reporter_command.h"
#include "ime/base/file_helpers.h"
#include "ime/base/product_paths.h"
#include "platform/win32.h"

namespace pavoke::app {
namespace {

using ime::WideString;

// CompleteBlock copies both records by the size of the block's fields; a difference would cut a
// record short or read past it.
static_assert(sizeof(EXCEPTION_RECORD) == sizeof(CrashReportBlock::ExceptionRecord));
static_assert(sizeof(CONTEXT) == sizeof(CrashReportBlock::Context));

constexpr DWORD kStatusHeapCorruption = 0xC0000374;
constexpr SIZE_T kFreshStackBytes = 65536;
// The hand-over starts 4 KiB below the end of the fresh stack.
constexpr SIZE_T kFreshStackTop = 0xF000;
constexpr uint8_t kReturnNull[4] = {0x48, 0x33, 0xC0, 0xC3};  // xor rax, rax; ret
constexpr uint32_t kChineseLcid = 2052;
// Room for the longest line: a path of 260 units, and 99 for quotes, spaces, switches, colons,
// four 16-digit values and a 10-digit process id, make 359, or 360 with the terminator.
constexpr size_t kCommandLineUnits = 512;
constexpr ULONG kLoaderLockTryOnly = 2;
constexpr ULONG kLoaderLockAcquired = 1;
constexpr DWORD kCallbackFilterEnabled = 1;

using SetFilterFn = LPTOP_LEVEL_EXCEPTION_FILTER(WINAPI*)(LPTOP_LEVEL_EXCEPTION_FILTER);
using AddVectoredFn = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
using RemoveVectoredFn = ULONG(WINAPI*)(PVOID);
using GetPolicyFn = BOOL(WINAPI*)(DWORD*);
using SetPolicyFn = BOOL(WINAPI*)(DWORD);

// Set up and torn down on the UI thread; the handlers read it on the faulting thread.
struct ClientState {
  CrashReportBlock* block = nullptr;
  char16_t reporter_path[kReporterPathUnits] = {};
  // The export's first bytes from before the patch; UninstallCrashClient writes them back.
  uint8_t saved_filter_bytes[4] = {};
  bool first_install = true;
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
  PVOID vectored_handler = nullptr;
  CRITICAL_SECTION crash_lock;
  // The lock outlives UninstallCrashClient, so this stays true and a second installation does not
  // initialize it again.
  bool crash_lock_ready = false;
  // A hand-over has begun; never cleared.
  volatile LONG handling = 0;
};
ClientState client;

const WCHAR* W(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }

// kernel32's export, which every module's import reaches; the program's own
// &SetUnhandledExceptionFilter would be its import thunk.
SetFilterFn SetUnhandledExceptionFilterExport() {
  return detail::LoadedModuleFunction<SetFilterFn>(u"kernel32", "SetUnhandledExceptionFilter");
}

// Overwrites code, which a plain store could not do on a read-only page. The flush keeps a
// processor from running the old bytes out of its instruction cache.
void WriteFunctionStart(SetFilterFn function, const uint8_t (&bytes)[4]) {
  HANDLE self = GetCurrentProcess();
  WriteProcessMemory(self, reinterpret_cast<void*>(function), bytes, sizeof(bytes), nullptr);
  FlushInstructionCache(self, reinterpret_cast<void*>(function), sizeof(bytes));
}

// TerminateProcess comes first because it runs no DLL detach code or static destructors, which
// could wait for a suspended thread. ExitProcess is the fallback.
[[noreturn]] void EndProcess(DWORD exit_code) {
  TerminateProcess(GetCurrentProcess(), exit_code);
  ExitProcess(exit_code);
}

LONG LaunchBugReporter(EXCEPTION_POINTERS* pointers, const char16_t* extended_text);

// Counts first, because LaunchBugReporter may end the process instead of returning. A crash that
// arrives during another's hand-over is therefore counted too.
LONG OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  IncrementCrashCount();
  // Its address goes into the block; this frame waits until the reporter is done.
  const char16_t extended_text[1] = {u'\0'};
  return LaunchBugReporter(pointers, extended_text);
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers) { return OnUnhandledException(pointers); }

[[noreturn]] void ContinueOnFreshStack(void* argument) {
  auto* pointers = static_cast<EXCEPTION_POINTERS*>(argument);
  OnUnhandledException(pointers);
  // There is no frame to return to on this stack: end here, released or not.
  EndProcess(pointers->ExceptionRecord->ExceptionCode);
}

// Vectored handlers see an exception before the frame-based ones, even one that a frame would have
// handled, so everything not meant for this handler must be passed on. Once a hand-over has begun,
// any exception goes to LaunchBugReporter, where the lock holds back other threads. Heap
// corruption is handed over on the current stack; a stack overflow needs a new one first.
LONG CALLBACK StackOverflowHandler(EXCEPTION_POINTERS* pointers) {
  if (client.handling == 1) return OnUnhandledException(pointers);
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  if (code == kStatusHeapCorruption) return OnUnhandledException(pointers);
  if (code != STATUS_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;

  // The overflowed stack has too little left for the file access and process start ahead. The new
  // region is committed whole, so it needs no guard page to grow.
  auto* region = static_cast<uint8_t*>(VirtualAllocEx(
      GetCurrentProcess(), nullptr, kFreshStackBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (region == nullptr) EndProcess(code);
  auto* tib = static_cast<NT_TIB*>(detail::ReadCurrentTeb());
  if (client.block != nullptr) {
    // Saved before the thread block is changed below, as the real bounds of the crashed stack
    // would otherwise be lost to the reporter.
    client.block->SavedStackBase = reinterpret_cast<uintptr_t>(tib->StackBase);
    client.block->SavedStackLimit = reinterpret_cast<uintptr_t>(tib->StackLimit);
  }
  // The system checks frames against these bounds when it dispatches an exception, so they must
  // match the stack in use. For a region at 0x10000 the base is 0x20000, the limit 0x10000 and the
  // starting stack pointer 0x1F000.
  tib->StackBase = region + kFreshStackBytes;
  tib->StackLimit = region;
  // `pointers` still refers to the old stack, which stays intact because this frame is never left.
  detail::SwitchToStack(region + kFreshStackTop, &ContinueOnFreshStack, pointers);
}

// Suspends every other thread of the process, but only while this thread holds the loader lock,
// so that no suspended thread holds it; when the lock is busy nothing is suspended.
void SuspendOtherThreads() {
  const detail::LoaderLockFunctions& loader = detail::LoaderLock();
  if (loader.lock == nullptr) return;
  ULONG disposition = 0;
  ULONG_PTR cookie = 0;
  const NTSTATUS status = loader.lock(kLoaderLockTryOnly, &disposition, &cookie);
  if (status < 0 || disposition != kLoaderLockAcquired) return;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    const DWORD process_id = GetCurrentProcessId();
    const DWORD thread_id = GetCurrentThreadId();
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      // The snapshot lists the threads of the whole system, not just this process.
      if (entry.th32OwnerProcessID != process_id || entry.th32ThreadID == thread_id) continue;
      if (HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
        // Closing the handle does not resume the thread; it stays suspended for the rest of the
        // hand-over.
        SuspendThread(thread);
        CloseHandle(thread);
      }
    }
    CloseHandle(snapshot);
  }
  loader.unlock(0, cookie);
}

// Adds what is known only at the crash. The exception record and context are copied, but the
// thread block, the exception pointers and the text are stored as addresses, which mean something
// only while this process exists and the crashed thread's frames stay in place.
void CompleteBlock(EXCEPTION_POINTERS* pointers, const char16_t* extended_text) {
  CrashReportBlock* block = client.block;
  block->CrashThreadTeb = reinterpret_cast<uintptr_t>(detail::ReadCurrentTeb());
  block->ExceptionPointersAddress = reinterpret_cast<uintptr_t>(pointers);
  std::memcpy(block->ExceptionRecord, pointers->ExceptionRecord, sizeof(block->ExceptionRecord));
  std::memcpy(block->Context, pointers->ContextRecord, sizeof(block->Context));
  block->ExtendedTextAddress = reinterpret_cast<uintptr_t>(extended_text);
  block->CrashThreadId = GetCurrentThreadId();
  block->CrashTickCount = (block->Flags & kCrashFlagNoTickCount) ? 0 : GetTickCount();
}

enum class HandOver { kNotStarted, kNoReporter, kReporterEnded, kReleased };

// Starts the reporter and waits until it ends or sets the release event.
HandOver StartReporterAndWait(EXCEPTION_POINTERS* pointers, HANDLE event, HANDLE process) {
  const char16_t* reporter = client.reporter_path;
  if (reporter[0] == u'\0' || PathFileExistsW(W(reporter)) != TRUE) return HandOver::kNoReporter;
  // The results are ignored: a list that cannot grow does not keep the reporter from starting.
  AddCrashMemoryRange(reinterpret_cast<uintptr_t>(pointers), sizeof(EXCEPTION_POINTERS));
  AddCrashMemoryRange(reinterpret_cast<uintptr_t>(pointers->ExceptionRecord),
                      sizeof(EXCEPTION_RECORD));
  AddCrashMemoryRange(reinterpret_cast<uintptr_t>(pointers->ContextRecord), sizeof(CONTEXT));

  char16_t command_line[kCommandLineUnits] = {};
  FormatReporterCommandLine(command_line, kCommandLineUnits, reporter, event, process, client.block,
                            GetCurrentProcessId(), nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  SetErrorMode(0);
  PROCESS_INFORMATION started{};
  // The event and process handles on the command line are valid in the reporter only because they
  // are inheritable and the fifth argument is TRUE. The line is a local array because
  // CreateProcessW may write to it. Where the job forbids breaking away, the call fails and the
  // outcome is kNotStarted.
  if (!CreateProcessW(W(reporter), reinterpret_cast<WCHAR*>(command_line), nullptr, nullptr, TRUE,
                      CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &startup, &started)) {
    char text[255] = {};
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(GetLastError()));
    OutputDebugStringA(text);
    return HandOver::kNotStarted;
  }
  HANDLE waits[2] = {started.hProcess, event};
  // Waiting for the process as well keeps a reporter that dies early from leaving this thread here
  // forever.
  WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  // A reporter that sets the event and ends at once signals both; the event decides.
  const bool released = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
  return released ? HandOver::kReleased : HandOver::kReporterEnded;
}

LONG LaunchBugReporter(EXCEPTION_POINTERS* pointers, const char16_t* extended_text) {
  // The lock is never left. A second crashing thread stops here for good, while the thread that
  // owns the lock can enter again and is turned away by `handling`.
  EnterCriticalSection(&client.crash_lock);
  // Later entries return at once and keep the lock: one hand-over per process.
  if (client.handling != 0) return EXCEPTION_CONTINUE_SEARCH;
  client.handling = 1;

  SuspendOtherThreads();
  CompleteBlock(pointers, extended_text);

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Manual reset, initially unset: with automatic reset the first wait in StartReporterAndWait
  // would use up the signal, and its second look at the event would miss the release.
  HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  HANDLE process = nullptr;
  // GetCurrentProcess gives a pseudo handle that means "myself" in whichever process uses it. The
  // duplicate is a real, inheritable handle that still means this process inside the reporter.
  const bool duplicated =
      event != nullptr &&
      DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &process, 0,
                      TRUE, DUPLICATE_SAME_ACCESS);
  HandOver outcome = HandOver::kNotStarted;
  if (duplicated) outcome = StartReporterAndWait(pointers, event, process);
  if (event != nullptr) CloseHandle(event);
  // The duplicated process handle stays open: the reporter may still hold its copy.

  if (outcome == HandOver::kReleased) EndProcess(pointers->ExceptionRecord->ExceptionCode);
  // No reporter, or one that let go without releasing: the system's own handling ends the
  // process.
  SetErrorMode(0);
  return EXCEPTION_CONTINUE_SEARCH;
}

void InstallCrashFilter() {
  SetFilterFn set_filter = SetUnhandledExceptionFilterExport();
  if (set_filter == nullptr) return;
  if (client.first_install) {
    client.first_install = false;
    client.previous_filter = set_filter(&CrashFilter);
    // Must come before the patch below; read afterwards, the saved bytes would be the patch itself
    // and could not undo it.
    ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<void*>(set_filter),
                      client.saved_filter_bytes, sizeof(client.saved_filter_bytes), nullptr);
  } else {
    set_filter(&CrashFilter);
  }
  // From here on SetUnhandledExceptionFilter returns null and changes nothing.
  WriteFunctionStart(set_filter, kReturnNull);
}

// Lets exceptions raised in kernel-to-user callbacks (window procedures) reach the handlers.
void AllowCallbackExceptions() {
  auto get =
      detail::LoadedModuleFunction<GetPolicyFn>(u"kernel32", "GetProcessUserModeExceptionPolicy");
  auto set =
      detail::LoadedModuleFunction<SetPolicyFn>(u"kernel32", "SetProcessUserModeExceptionPolicy");
  if (get == nullptr || set == nullptr) return;
  DWORD policy = 0;
  // Clears one bit and keeps the others, so 3 becomes 2. When the policy cannot be read, nothing
  // is written.
  if (get(&policy)) set(policy & ~kCallbackFilterEnabled);
}

}  // namespace

void SetupCrashReporting() {
  const ime::FileVersion version = ime::GetTipDllVersion();
  WideString restart = ime::GetDataDirectory();
  restart.Append(u"update\\");
  restart.Append(ime::GetTipDllVersionString().c_str());
  InstallCrashClient(restart.c_str(), static_cast<uint16_t>(version.minor),
                     static_cast<uint16_t>(version.build), version.revision);

  const std::u16string reporter = ReporterPathIn(ReadInstallPath());
  // copy() writes no terminator: the zero fill supplies it, and the limit of 260 units leaves the
  // last one untouched.
  std::memset(client.reporter_path, 0, sizeof(client.reporter_path));
  reporter.copy(client.reporter_path, kReporterPathUnits - 1);
}

void InstallCrashClient(const char16_t* restart_program, uint16_t major, uint16_t minor,
                        uint32_t build) {
  if (client.block != nullptr) return;
  WCHAR module_path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module_path, MAX_PATH);
  const CrashBlockStrings strings{u"PavokeTool", u"Tolmak输入法",
                                  restart_program != nullptr ? restart_program : u"", u"",
                                  reinterpret_cast<const char16_t*>(module_path)};
  const uint32_t size = CrashBlockSize(strings);
  auto* block = static_cast<CrashReportBlock*>(HeapAlloc(GetProcessHeap(), 0, size));
  // Every handler expects a block: without one, none is installed.
  if (block == nullptr) return;
  // HeapAlloc without a zeroing flag leaves old bytes behind, and a stray MemoryRangeListAddress
  // would be taken for an existing list.
  std::memset(block, 0, size);
  block->ProcessId = GetCurrentProcessId();
  block->InitThreadId = GetCurrentThreadId();
  block->ProcessPeb = reinterpret_cast<uintptr_t>(detail::ReadCurrentPeb());
  block->Lcid = kChineseLcid;
  block->VersionMajor = major;
  block->VersionMinor = minor;
  block->VersionBuild = build;
  block->ReportFlag = 1;
  block->CrashInfoTimeBit = 1;
  block->dwGetLogInfoOff = 1;
  WriteCrashBlockStrings(block, strings);
  client.block = block;

  // Ready before the handlers are: a crash right after their installation takes it.
  if (!client.crash_lock_ready) {
    InitializeCriticalSection(&client.crash_lock);
    client.crash_lock_ready = true;
  }
  InstallCrashFilter();
  if (auto add =
          detail::LoadedModuleFunction<AddVectoredFn>(u"kernel32", "AddVectoredExceptionHandler")) {
    client.vectored_handler = add(0, &StackOverflowHandler);
  }
  AllowCallbackExceptions();
  block->Flags = kCompanionCrashFlags;
}

void UninstallCrashClient() {
  if (client.block == nullptr) return;
  if (SetFilterFn set_filter = SetUnhandledExceptionFilterExport()) {
    // The original bytes go back first, since the patched function would ignore the call that
    // reinstalls the previous filter. The block is freed last, once no handler that uses it is
    // installed.
    if (!client.first_install) WriteFunctionStart(set_filter, client.saved_filter_bytes);
    set_filter(client.previous_filter);
  }
  client.previous_filter = nullptr;
  if (client.vectored_handler != nullptr) {
    if (auto remove = detail::LoadedModuleFunction<RemoveVectoredFn>(
            u"kernel32", "RemoveVectoredExceptionHandler")) {
      remove(client.vectored_handler);
    }
    client.vectored_handler = nullptr;
  }
  FreeCrashMemoryRanges(client.block);
  HeapFree(GetProcessHeap(), 0, client.block);
  client.block = nullptr;
}

bool AddCrashMemoryRange(uint64_t address, uint64_t size) {
  if (client.block == nullptr) return false;
  return AppendCrashMemoryRange(client.block, address, size);
}

void IncrementCrashCount() { IncrementCrashCountIn(ime::GetDataDirectory()); }

void IncrementCrashCountIn(const WideString& data_folder) {
  // Without a folder the path would be relative and the file would land in the current directory.
  if (data_folder.empty()) return;
  WideString path = data_folder;
  path.Append(kCrashCounterFile);
  std::string previous;
  const std::string* seen = nullptr;
  if (!path.IsBlank() && PathFileExistsW(W(path.c_str())) == TRUE) {
    previous = ime::ReadFileToString(path);
    seen = &previous;
  }
  WideString text;
  // A file holding "41" becomes "42"; without a file `seen` is null and the count starts at 1.
  text.Format(u"%d", NextCrashCount(seen));
  const std::string digits = text.ToUtf8();
  ime::WriteWholeFile(path, digits.data(), static_cast<uint32_t>(digits.size()));
}

const CrashReportBlock* CurrentCrashBlock() { return client.block; }

const char16_t* CrashReporterPath() { return client.reporter_path; }

}  // namespace pavoke::app
