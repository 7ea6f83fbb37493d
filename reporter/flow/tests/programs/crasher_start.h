// What the x64 and x86 test crashers share around their crash clients:
//   <crasher> <mode> <stamp file>
// sets the crash client up, notes the performance counter in the stamp file (the test measures
// from it to the crashed process's end) and then fails in the way the mode names.
#pragma once

#include <cstdio>
#include <string>

#include "platform/win32.h"

namespace pavoke::reporter::crasher {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) inline int Recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

inline void NoteCrashTime(const WCHAR* stamp_file) {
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

// Runs the command line: `set_up(mode)` installs the crash client for the mode and is false
// when it cannot, or not for that mode (exit 3). The modes: "access-violation", "short-block",
// "bad-pointers" and those of the loader list ("loader-...") write to address 0, "stack-overflow"
// recurses until the stack is gone. Exit 2 for a short command line, 4 when the mode made no fault.
template <typename SetUp>
int RunCrasher(int argc, WCHAR** argv, SetUp set_up) {
  if (argc < 3) return 2;
  const std::u16string mode = reinterpret_cast<const char16_t*>(argv[1]);
  if (!set_up(mode)) return 3;
  NoteCrashTime(argv[2]);
  if (mode == u"access-violation" || mode == u"short-block" || mode == u"bad-pointers" ||
      mode.rfind(u"loader-", 0) == 0) {
    *static_cast<volatile int*>(nullptr) = 1;
  } else if (mode == u"stack-overflow") {
    return Recurse(0);
  }
  return 4;
}

}  // namespace pavoke::reporter::crasher
