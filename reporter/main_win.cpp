// The crash reporter's entry.
#include "platform/win32.h"
#include "reporter/flow/bug_report_info.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return pavoke::reporter::BugReportMain(); }
