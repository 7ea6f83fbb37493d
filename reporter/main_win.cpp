// The crash reporter's entry.
#include "platform/win32.h"
#include "reporter/steps/crash_steps.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return pavoke::reporter::BugReportMain(); }
