/* A log-info plug-in for the tests: its package names what it was given. */
#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

/* Static, so the pointer handed out stays valid after LogInfo returns; each call overwrites it. */
static uint8_t package[512];
/* An export that is data, not code: its offset lets the tests offer an entry point outside the
   executable section. */
__declspec(dllexport) int plugin_data = 7;

__declspec(dllexport) int LogInfo(const void* block, const wchar_t* hash, const char* empty,
                                  const wchar_t* mini, const wchar_t* text,
                                  const uint8_t** bytes, uint32_t* length, uintptr_t zero) {
  int n = snprintf((char*)package, sizeof(package), "block=%u hash=%ls empty=%d mini=%ls text=%ls zero=%u",
                   block ? *(const unsigned*)block : 0u, hash, empty[0] == 0, mini, text,
                   (unsigned)zero);
  *bytes = package;
  *length = (uint32_t)n;
  return 1;
}
