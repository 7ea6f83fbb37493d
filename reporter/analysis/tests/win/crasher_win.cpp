// A small program that crashes as a client of the reporter would: it keeps a crash block with a
// memory-range list that holds a marked buffer, fills the block from its exception filter,
// prints where the block and the buffer are ("BLOCK <hex> MARK <hex> <size>") and waits two
// minutes to be read and ended by whoever started it.
//   crasher_win av     writes to an unmapped address
//   crasher_win so     the same, with saved stack bounds in the block as the client leaves them
//                      after moving a thread off an overflowed stack
//   crasher_win sys    faults inside a system library, called from its own code
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <malloc.h>

#include "app/crash/block/crash_block.h"

namespace {

using pavoke::app::CrashReportBlock;

CrashReportBlock* g_block = nullptr;
char* g_mark = nullptr;
constexpr size_t kMarkSize = 4096;
constexpr uintptr_t kFaultAddress = 0x12345600;
constexpr uint64_t kSavedStackBase = 0x55550000;
constexpr uint64_t kSavedStackLimit = 0x55540000;

LONG WINAPI Filter(EXCEPTION_POINTERS* pointers) {
  g_block->CrashThreadId = GetCurrentThreadId();
  std::memcpy(g_block->ExceptionRecord, pointers->ExceptionRecord, sizeof(EXCEPTION_RECORD));
  std::memcpy(g_block->Context, pointers->ContextRecord, sizeof(CONTEXT));
  g_block->ExceptionPointersAddress = reinterpret_cast<uintptr_t>(pointers);
  std::printf("BLOCK %llX MARK %llX %llX\n",
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(g_block)),
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(g_mark)),
              static_cast<unsigned long long>(kMarkSize));
  std::fflush(stdout);
  // Ended by the check; a check that died first leaves nothing behind for long.
  Sleep(120000);
  return EXCEPTION_EXECUTE_HANDLER;
}

bool g_in_system = false;

__attribute__((noinline)) void Fault(int depth) {
  if (g_in_system) {
    using Fill = void(WINAPI*)(void*, SIZE_T, BYTE);
    const auto fill = reinterpret_cast<Fill>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlFillMemory")));
    fill(reinterpret_cast<void*>(kFaultAddress), 64, 1);
  }
  *reinterpret_cast<volatile int*>(kFaultAddress + depth) = depth;
}
__attribute__((noinline)) void Middle(int depth) {
  Fault(depth);
  asm volatile("" ::: "memory");
}
__attribute__((noinline)) void Outer(int depth) {
  Middle(depth);
  asm volatile("" ::: "memory");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::u16string path(reinterpret_cast<const char16_t*>(self));
  const pavoke::app::CrashBlockStrings strings{u"crasher", u"Crasher", path, u"", path};
  const uint32_t size = pavoke::app::CrashBlockSize(strings);
  g_block = static_cast<CrashReportBlock*>(_aligned_malloc(size, 16));
  std::memset(g_block, 0, size);
  pavoke::app::WriteCrashBlockStrings(g_block, strings);
  g_block->Flags = pavoke::app::kCompanionCrashFlags;
  g_block->ProcessId = GetCurrentProcessId();
  g_block->InitThreadId = GetCurrentThreadId();
  g_block->CrashThreadTeb = reinterpret_cast<uintptr_t>(NtCurrentTeb());
  g_block->ProcessPeb = __readgsqword(0x60);
  g_block->VersionMajor = 4;
  g_block->VersionMinor = 2;
  g_block->VersionBuild = 1234;
  g_block->CrashInfoTimeBit = 1;

  g_mark = static_cast<char*>(VirtualAlloc(nullptr, kMarkSize, MEM_COMMIT, PAGE_READWRITE));
  for (size_t i = 0; i < kMarkSize; ++i) g_mark[i] = "PAVOKE-MARK-"[i % 12];
  pavoke::app::AppendCrashMemoryRange(g_block, reinterpret_cast<uintptr_t>(g_mark), kMarkSize);

  // A window of its own, for the report's window section.
  WNDCLASSW cls = {};
  cls.lpfnWndProc = DefWindowProcW;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = L"PavokeCrasherWindow";
  RegisterClassW(&cls);
  CreateWindowExW(0, cls.lpszClassName, L"crasher window", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                  nullptr, nullptr, cls.hInstance, nullptr);

  SetUnhandledExceptionFilter(Filter);
  if (argc > 1 && std::wcscmp(argv[1], L"so") == 0) {
    g_block->SavedStackBase = kSavedStackBase;
    g_block->SavedStackLimit = kSavedStackLimit;
  }
  g_in_system = argc > 1 && std::wcscmp(argv[1], L"sys") == 0;
  if (argc > 1) Outer(0);
  return 3;
}
