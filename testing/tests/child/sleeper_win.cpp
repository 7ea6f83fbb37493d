// Runs until it is ended: the program the process cases start from a test's folder. Given a
// number, it ends at once with that status through _exit, as the Winelib test programs end
// (main/test_main_win.cpp), for the test launcher's own checks.
#include <unistd.h>

#include "platform/win32.h"

extern "C" int wmain(int argc, char16_t** argv) {
  if (argc > 1) {
    int status = 0;
    for (const char16_t* c = argv[1]; *c >= u'0' && *c <= u'9'; ++c) {
      status = status * 10 + (*c - u'0');
    }
    _exit(status);
  }
  Sleep(INFINITE);
  return 0;
}
