// Runs until it is ended: the program the process cases start from a test's folder.
#include "platform/win32.h"

extern "C" int wmain(int, char16_t**) {
  Sleep(INFINITE);
  return 0;
}
