// Waits up to a minute and exits 0; the tests end it earlier.
#include "platform/win32.h"

extern "C" int wmain(int, char16_t**) {
  Sleep(60000);
  return 0;
}
