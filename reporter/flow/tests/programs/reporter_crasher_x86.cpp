// The companion's crash client as a 32-bit program would run it, for crashdesk_32: the crash
// block in the 32-bit layout built at start-up, and at the crash the block completed, the
// reporter from the install folder started with the block's address and two inheritable
// handles, the wait, and the end with the exception code once the reporter releases it. Its
// modes are "access-violation" and "bad-pointers", the same crash with a block whose
// exception-pointers address is unmapped (crasher_start.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/base/install_path.h"
#include "app/crash/block/reporter_command.h"
#include "platform/win32.h"
#include "reporter/flow/tests/programs/crasher_start.h"

namespace {

static_assert(sizeof(void*) == 4, "the 32-bit crasher");
static_assert(sizeof(EXCEPTION_RECORD) == 80 && sizeof(CONTEXT) == 716);

// The 32-bit layout: the x64 block's fields with 4-byte words and no filler bytes.
#pragma pack(push, 1)
struct CrashReportBlock32 {
  uint32_t Size;
  uint32_t Flags;
  uint32_t SavedStackBase;
  uint32_t SavedStackLimit;
  uint32_t ProcessId;
  uint32_t InitThreadId;
  uint32_t CrashThreadId;
  uint32_t Uin;
  uint32_t CrashThreadTeb;
  uint32_t Uin2;
  uint32_t ProcessPeb;
  uint32_t Lcid;
  uint8_t ExceptionRecord[80];
  uint8_t Context[716];
  uint32_t ExceptionPointersAddress;
  char16_t LogInfoModule[260];
  uint32_t dwGetLogInfoOff;
  char16_t AccountText[60];
  uint32_t StringOffsets[5];
  uint16_t VersionMajor;
  uint16_t VersionMinor;
  uint32_t VersionBuild;
  uint8_t ReportFlag;
  uint8_t CrashInfoTimeBit;
  uint8_t Reserved1[2];
  uint32_t ExtendedTextAddress;
  uint32_t Reserved2;
  uint32_t CrashTickCount;
  char ToolVersion[261];
  uint32_t MemoryRangeListAddress;
};
#pragma pack(pop)
static_assert(sizeof(CrashReportBlock32) == 1801);
static_assert(offsetof(CrashReportBlock32, CrashThreadTeb) == 32);
static_assert(offsetof(CrashReportBlock32, ProcessPeb) == 40);
static_assert(offsetof(CrashReportBlock32, ExceptionRecord) == 48);
static_assert(offsetof(CrashReportBlock32, Context) == 128);
static_assert(offsetof(CrashReportBlock32, ExceptionPointersAddress) == 844);
static_assert(offsetof(CrashReportBlock32, dwGetLogInfoOff) == 1368);
static_assert(offsetof(CrashReportBlock32, StringOffsets) == 1492);
static_assert(offsetof(CrashReportBlock32, VersionMajor) == 1512);
static_assert(offsetof(CrashReportBlock32, ExtendedTextAddress) == 1524);
static_assert(offsetof(CrashReportBlock32, CrashTickCount) == 1532);
static_assert(offsetof(CrashReportBlock32, ToolVersion) == 1536);
static_assert(offsetof(CrashReportBlock32, MemoryRangeListAddress) == 1797);

// No restart, silent, no restart box, cancel sends: what the companion stores.
constexpr uint32_t kCompanionFlags = 0x2B;
constexpr uint32_t kNoTickCount = 4;
constexpr uint32_t kFirstRangeCapacity = 1023;
constexpr size_t kCommandLineUnits = 512;

// The thread environment block (its own address at fs:[0x18]) and the process's (fs:[0x30]).
uint32_t CurrentTeb() {
  uint32_t teb;
  asm volatile("movl %%fs:0x18, %0" : "=r"(teb));
  return teb;
}
uint32_t CurrentPeb() {
  uint32_t peb;
  asm volatile("movl %%fs:0x30, %0" : "=r"(peb));
  return peb;
}

CrashReportBlock32* g_block = nullptr;
// "bad-pointers": the block names exception pointers at an address where nothing is mapped.
bool g_bad_pointers = false;

uint32_t UnmappedAddress() {
  void* region = VirtualAlloc(nullptr, 0x10000, MEM_RESERVE, PAGE_NOACCESS);
  VirtualFree(region, 0, MEM_RELEASE);
  return reinterpret_cast<uintptr_t>(region) + 0x100;
}
char16_t g_reporter[pavoke::app::kReporterPathUnits] = {};

// The range list: a word of capacity and a word of count, then (address, size) words.
void AddRange(const void* address, uint32_t size) {
  auto* list = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(g_block->MemoryRangeListAddress));
  if (list == nullptr) {
    list = static_cast<uint32_t*>(std::calloc(1 + kFirstRangeCapacity, 8));
    if (list == nullptr) return;
    list[0] = kFirstRangeCapacity;
    g_block->MemoryRangeListAddress = reinterpret_cast<uintptr_t>(list);
  }
  if (list[1] >= list[0]) return;
  const uint32_t at = 2 + 2 * list[1];
  list[at] = reinterpret_cast<uintptr_t>(address);
  list[at + 1] = size;
  ++list[1];
}

void InstallBlock() {
  wchar_t module_path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module_path, MAX_PATH);
  const std::u16string strings[5] = {u"PavokeTool", u"Tolmak输入法", u"", u"",
                                     reinterpret_cast<const char16_t*>(module_path)};
  uint32_t size = sizeof(CrashReportBlock32);
  for (const std::u16string& s : strings) size += static_cast<uint32_t>(s.size() + 1) * 2;
  g_block = static_cast<CrashReportBlock32*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
  g_block->Size = size;
  g_block->ProcessId = GetCurrentProcessId();
  g_block->InitThreadId = GetCurrentThreadId();
  g_block->ProcessPeb = CurrentPeb();
  g_block->Lcid = 2052;
  g_block->VersionMajor = 4;
  g_block->VersionMinor = 2;
  g_block->VersionBuild = 70000;
  g_block->ReportFlag = 1;
  g_block->CrashInfoTimeBit = 1;
  g_block->dwGetLogInfoOff = 1;
  uint32_t offset = sizeof(CrashReportBlock32);
  for (int i = 0; i < 5; ++i) {
    g_block->StringOffsets[i] = offset;
    std::memcpy(reinterpret_cast<uint8_t*>(g_block) + offset, strings[i].c_str(),
                (strings[i].size() + 1) * 2);
    offset += static_cast<uint32_t>(strings[i].size() + 1) * 2;
  }
  g_block->Flags = kCompanionFlags;
}

// The install folder the companion's set-up reads, with the 32-bit reporter's name.
void FindReporter() {
  WCHAR folder[pavoke::app::kInstallPathUnits] = {};
  DWORD bytes = sizeof(folder) - sizeof(WCHAR);
  if (RegGetValueW(HKEY_CURRENT_USER,
                   reinterpret_cast<const WCHAR*>(pavoke::app::kPavokeRegistryKey),
                   reinterpret_cast<const WCHAR*>(pavoke::app::kInstallPathValue), RRF_RT_REG_SZ,
                   nullptr, folder, &bytes) != ERROR_SUCCESS) {
    return;
  }
  const std::u16string path =
      reinterpret_cast<const char16_t*>(folder) + std::u16string(u"\\crashdesk_32.exe");
  path.copy(g_reporter, pavoke::app::kReporterPathUnits - 1);
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers) {
  // Its address goes into the block; this frame waits until the reporter is done.
  const char16_t extended_text[1] = {u'\0'};
  g_block->CrashThreadTeb = CurrentTeb();
  g_block->ExceptionPointersAddress =
      g_bad_pointers ? UnmappedAddress() : reinterpret_cast<uintptr_t>(pointers);
  std::memcpy(g_block->ExceptionRecord, pointers->ExceptionRecord, sizeof(EXCEPTION_RECORD));
  std::memcpy(g_block->Context, pointers->ContextRecord, sizeof(CONTEXT));
  g_block->ExtendedTextAddress = reinterpret_cast<uintptr_t>(extended_text);
  g_block->CrashThreadId = GetCurrentThreadId();
  g_block->CrashTickCount = (g_block->Flags & kNoTickCount) ? 0 : GetTickCount();

  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  HANDLE process = nullptr;
  if (event == nullptr || g_reporter[0] == u'\0' ||
      !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &process, 0,
                       TRUE, DUPLICATE_SAME_ACCESS)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  AddRange(pointers, sizeof(EXCEPTION_POINTERS));
  AddRange(pointers->ExceptionRecord, sizeof(EXCEPTION_RECORD));
  AddRange(pointers->ContextRecord, sizeof(CONTEXT));
  char16_t command_line[kCommandLineUnits] = {};
  pavoke::app::FormatReporterCommandLine(command_line, kCommandLineUnits, g_reporter, event,
                                         process, g_block, GetCurrentProcessId(), nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(reinterpret_cast<const wchar_t*>(g_reporter),
                      reinterpret_cast<wchar_t*>(command_line), nullptr, nullptr, TRUE,
                      CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &startup, &started)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  HANDLE waits[2] = {started.hProcess, event};
  WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  const bool released = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
  CloseHandle(event);
  if (released) TerminateProcess(GetCurrentProcess(), pointers->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int wmain(int argc, WCHAR** argv) {
  return pavoke::reporter::crasher::RunCrasher(argc, argv, [](const std::u16string& mode) {
    if (mode != u"access-violation" && mode != u"bad-pointers") return false;
    g_bad_pointers = mode == u"bad-pointers";
    InstallBlock();
    FindReporter();
    SetUnhandledExceptionFilter(&CrashFilter);
    return true;
  });
}
