// The companion's crash client as a MinGW program runs it, for crashdesk_32 (built for x86) and
// crashdesk_64 (built for x64): the crash block in the layout of the build made at start-up,
// and at the crash the block completed, the reporter from the install folder started with the
// block's address and two inheritable handles, the wait, and the end with the exception code
// once the reporter releases it. Its modes (crasher_start.h):
//   access-violation   a write to address 0
//   bad-pointers       the same crash with a block whose exception-pointers address is unmapped
//   loader-loop        the same crash with two entries that point at each other at the end of
//                      the loader list
//   loader-extra:N     the same crash with N more entries at the end of the loader list
//   loader-path:PATH   the same crash with the program's own loader entry naming PATH
//   loader-long:N      the same crash with N more entries, each naming one local path of
//                      32,000 characters
// The loader list is changed once the reporter has been started, so that nothing of this
// program walks the changed list itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/install_path.h"
#include "app/crash/block/crash_block.h"
#include "app/crash/block/reporter_command.h"
#include "platform/win32.h"
#include "reporter/flow/tests/programs/crasher_start.h"

namespace {

#ifdef _WIN64
using CrashBlock = pavoke::app::CrashReportBlock;
#else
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
using CrashBlock = CrashReportBlock32;
#endif

// No restart, silent, no restart box, cancel sends: what the companion stores.
constexpr uint32_t kCompanionFlags = 0x2B;
constexpr uint32_t kNoTickCount = 4;
constexpr uint32_t kFirstRangeCapacity = 1023;
constexpr size_t kCommandLineUnits = 512;

uintptr_t CurrentTeb() { return reinterpret_cast<uintptr_t>(NtCurrentTeb()); }
uintptr_t CurrentPeb() {
  // The PEB's address is the TEB's word 12 (x64: 0x60, x86: 0x30).
  return reinterpret_cast<uintptr_t*>(NtCurrentTeb())[12];
}

CrashBlock* g_block = nullptr;
// "bad-pointers": the block names exception pointers at an address where nothing is mapped.
bool g_bad_pointers = false;

uintptr_t UnmappedAddress() {
  void* region = VirtualAlloc(nullptr, 0x10000, MEM_RESERVE, PAGE_NOACCESS);
  VirtualFree(region, 0, MEM_RELEASE);
  return reinterpret_cast<uintptr_t>(region) + 0x100;
}
char16_t g_reporter[pavoke::app::kReporterPathUnits] = {};

#ifndef _WIN64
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
#endif

void InstallBlock() {
  wchar_t module_path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module_path, MAX_PATH);
  const std::u16string strings[5] = {u"PavokeTool", u"Tolmak输入法", u"", u"",
                                     reinterpret_cast<const char16_t*>(module_path)};
  uint32_t size = sizeof(CrashBlock);
  for (const std::u16string& s : strings) size += static_cast<uint32_t>(s.size() + 1) * 2;
  g_block = static_cast<CrashBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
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
#ifdef _WIN64
  pavoke::app::WriteCrashBlockStrings(g_block,
                                      {strings[0], strings[1], strings[2], strings[3], strings[4]});
#else
  uint32_t offset = sizeof(CrashBlock);
  for (int i = 0; i < 5; ++i) {
    g_block->StringOffsets[i] = offset;
    std::memcpy(reinterpret_cast<uint8_t*>(g_block) + offset, strings[i].c_str(),
                (strings[i].size() + 1) * 2);
    offset += static_cast<uint32_t>(strings[i].size() + 1) * 2;
  }
#endif
  g_block->Flags = kCompanionFlags;
}

// The loader's records, in words of the build (x64: 8 bytes, x86: 4): the PEB's Ldr at word 3,
// the in-load-order list at 8 bytes and a word into it; in an entry the links first, DllBase
// at word 6, SizeOfImage at word 8, FullDllName at word 9 and BaseDllName at word 11, each
// name a length, a capacity and a buffer one word on.
constexpr size_t kWord = sizeof(void*);
constexpr size_t kEntryBytes = 0x400;

struct Links {
  Links* next;
  Links* previous;
};

Links* LoadOrderHead() {
  const uintptr_t ldr = reinterpret_cast<uintptr_t*>(CurrentPeb())[3];
  return reinterpret_cast<Links*>(ldr + 8 + kWord);
}

void SetName(uint8_t* entry, size_t word, const std::u16string& text) {
  auto* buffer = static_cast<char16_t*>(std::calloc(text.size() + 1, 2));
  std::memcpy(buffer, text.c_str(), text.size() * 2);
  const auto bytes = static_cast<uint16_t>(text.size() * 2);
  std::memcpy(entry + word * kWord, &bytes, 2);
  const auto capacity = static_cast<uint16_t>(bytes + 2);
  std::memcpy(entry + word * kWord + 2, &capacity, 2);
  std::memcpy(entry + (word + 1) * kWord, &buffer, kWord);
}

uint8_t* FakeEntry(uintptr_t base, const std::u16string& name) {
  auto* entry = static_cast<uint8_t*>(std::calloc(1, kEntryBytes));
  std::memcpy(entry + 6 * kWord, &base, kWord);
  const uint32_t size = 0x1000;
  std::memcpy(entry + 8 * kWord, &size, 4);
  SetName(entry, 9, u"C:\\fake\\" + name);
  SetName(entry, 11, name);
  return entry;
}

// "loader-loop", "loader-extra:N" or "loader-path:PATH"; nothing for the other modes.
std::u16string g_loader_mode;

void ChangeLoaderList() {
  if (g_loader_mode.empty()) return;
  Links* head = LoadOrderHead();
  Links* last = head->previous;
  if (g_loader_mode.rfind(u"loader-path:", 0) == 0) {
    // The first entry is the program's own.
    SetName(reinterpret_cast<uint8_t*>(head->next), 9, g_loader_mode.substr(12));
    return;
  }
  // Bases where nothing is mapped.
  const uintptr_t region =
      reinterpret_cast<uintptr_t>(VirtualAlloc(nullptr, 0x1000000, MEM_RESERVE, PAGE_NOACCESS));
  if (g_loader_mode == u"loader-loop") {
    auto* a = reinterpret_cast<Links*>(FakeEntry(region, u"loop-a.dll"));
    auto* b = reinterpret_cast<Links*>(FakeEntry(region + 0x1000, u"loop-b.dll"));
    a->next = b;
    b->next = a;
    a->previous = last;
    b->previous = a;
    last->next = a;
    return;
  }
  const bool long_names = g_loader_mode.rfind(u"loader-long:", 0) == 0;
  const int count = std::atoi(
      std::string(g_loader_mode.begin() + (long_names ? 12 : 13), g_loader_mode.end()).c_str());
  // One buffer for every long name: the names are the reporter's to read, not this program's
  // to hold.
  const std::u16string long_path = u"C:\\" + std::u16string(31997, u'p');
  auto* long_buffer = static_cast<char16_t*>(std::calloc(long_path.size() + 1, 2));
  std::memcpy(long_buffer, long_path.c_str(), long_path.size() * 2);
  for (int i = 0; i < count; ++i) {
    auto* entry = reinterpret_cast<Links*>(
        FakeEntry(region + (static_cast<uintptr_t>(i) % 0x1000) * 0x1000,
                  u"extra" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u".dll"));
    if (long_names) {
      auto* bytes = reinterpret_cast<uint8_t*>(entry);
      std::free(*reinterpret_cast<void**>(bytes + 10 * kWord));
      const auto length = static_cast<uint16_t>(long_path.size() * 2);
      const auto capacity = static_cast<uint16_t>(length + 2);
      std::memcpy(bytes + 9 * kWord, &length, 2);
      std::memcpy(bytes + 9 * kWord + 2, &capacity, 2);
      std::memcpy(bytes + 10 * kWord, &long_buffer, kWord);
    }
    entry->previous = last;
    entry->next = head;
    last->next = entry;
    head->previous = entry;
    last = entry;
  }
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
      reinterpret_cast<const char16_t*>(folder) +
      std::u16string(sizeof(void*) == 8 ? u"\\crashdesk_64.exe" : u"\\crashdesk_32.exe");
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
#ifndef _WIN64
  AddRange(pointers, sizeof(EXCEPTION_POINTERS));
  AddRange(pointers->ExceptionRecord, sizeof(EXCEPTION_RECORD));
  AddRange(pointers->ContextRecord, sizeof(CONTEXT));
#endif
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
  ChangeLoaderList();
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
    const bool loader = mode == u"loader-loop" || mode.rfind(u"loader-extra:", 0) == 0 ||
                        mode.rfind(u"loader-path:", 0) == 0 || mode.rfind(u"loader-long:", 0) == 0;
    if (mode != u"access-violation" && mode != u"bad-pointers" && !loader) return false;
    g_bad_pointers = mode == u"bad-pointers";
    if (loader) g_loader_mode = mode;
    InstallBlock();
    FindReporter();
    SetUnhandledExceptionFilter(&CrashFilter);
    return true;
  });
}
