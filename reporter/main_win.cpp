// The crash reporter's entry. It does nothing yet: the program exists so that both MinGW
// builds and their start under Wine are checked from the first day.
#include "platform/win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return 0; }
