// Installs the crash client as the companion does, notes the performance counter in the file
// its second argument names, and then fails in the way its first argument names.
#include <cstdio>
#include <string>

#include "app/crash/crash_client.h"
#include "platform/win32.h"

namespace {

#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

void NoteCrashTime(const WCHAR* stamp_file) {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  char text[32];
  const int n = std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(now.QuadPart));
  HANDLE out = CreateFileW(stamp_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(out, text, static_cast<DWORD>(n), &written, nullptr);
  CloseHandle(out);
}

}  // namespace

extern "C" int wmain(int argc, WCHAR** argv) {
  if (argc < 3) return 2;
  const std::u16string mode = reinterpret_cast<const char16_t*>(argv[1]);
  pavoke::app::SetupCrashReporting();
  auto* block = const_cast<pavoke::app::CrashReportBlock*>(pavoke::app::CurrentCrashBlock());
  if (block == nullptr) return 3;
  // A block one byte short of its fixed part: the reporter must refuse it.
  if (mode == u"short-block") block->Size = pavoke::app::kCrashBlockFixedSize - 1;
  NoteCrashTime(argv[2]);
  if (mode == u"access-violation" || mode == u"short-block") {
    *static_cast<volatile int*>(nullptr) = 1;
  } else if (mode == u"stack-overflow") {
    return Recurse(0);
  }
  return 4;
}
