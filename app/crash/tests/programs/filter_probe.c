/* A module of its own that calls SetUnhandledExceptionFilter through its kernel32 import. */
#include <windows.h>

__declspec(dllexport) void* __cdecl ProbeSetFilter(void* filter) {
  return (void*)SetUnhandledExceptionFilter((LPTOP_LEVEL_EXCEPTION_FILTER)filter);
}
