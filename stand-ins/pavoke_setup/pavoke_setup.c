/* Stand-in of the program's installer PavokeSetup.exe, for the tests and the demo: a PE that
 * the about window downloads and starts. It appends a line to the file named by
 * PAVOKE_SETUP_JOURNAL (its command line, the outcome it was asked for and its process id,
 * tab-separated), then does what PAVOKE_SETUP_EXIT asks:
 *   1690  posts "Setup Finish" (1690) to the hub window of the program that started it and
 *         exits with 1690;
 *   1691  posts "Setup Failed" (1691) to that window and exits with 1691;
 *   hang  waits until it is killed;
 *   handover  starts a copy of itself that carries on as "1690" and exits with 0 at once, as
 *         an installer that hands its work to a process of its own;
 *   0 or nothing: exits with 0 without a message.
 * PAVOKE_SETUP_WAIT_MS, when set, is a time it spends first, as an installation would. The
 * copy a hand-over starts posts to the hub window it was given (PAVOKE_SETUP_HUB), and only
 * once the file PAVOKE_SETUP_GO names exists when that is set. Just before it exits it
 * appends the line "exit" and its exit code. */
#include <windows.h>
#include <tlhelp32.h>

#include <stdlib.h>
#include <string.h>

#define SETUP_FINISH 1690
#define SETUP_FAILED 1691

struct search {
  DWORD pid;
  HWND found;
};

static DWORD ParentProcessId(void) {
  DWORD self = GetCurrentProcessId(), parent = 0;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry;
  if (snap == INVALID_HANDLE_VALUE) return 0;
  entry.dwSize = sizeof(entry);
  if (Process32FirstW(snap, &entry)) {
    do {
      if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    } while (parent == 0 && Process32NextW(snap, &entry));
  }
  CloseHandle(snap);
  return parent;
}

static BOOL CALLBACK FindHub(HWND hwnd, LPARAM context) {
  struct search* s = (struct search*)context;
  WCHAR name[64];
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != s->pid || !GetClassNameW(hwnd, name, 64) || lstrcmpW(name, L"UtilWindow") != 0) {
    return TRUE;
  }
  s->found = hwnd;
  return FALSE;
}

static void AppendLine(const char* text) {
  WCHAR path[MAX_PATH];
  HANDLE file;
  DWORD written;
  if (!GetEnvironmentVariableW(L"PAVOKE_SETUP_JOURNAL", path, MAX_PATH)) return;
  file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  WriteFile(file, text, (DWORD)lstrlenA(text), &written, NULL);
  WriteFile(file, "\r\n", 2, &written, NULL);
  CloseHandle(file);
}

static void Journal(const char* outcome) {
  char line[4096];
  char pid[16];
  int n = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line, 3000, NULL, NULL);
  if (n <= 0) n = 1;
  line[n - 1] = 0;
  lstrcatA(line, "\t");
  lstrcatA(line, outcome);
  wsprintfA(pid, "\t%lu", GetCurrentProcessId());
  lstrcatA(line, pid);
  AppendLine(line);
}

/* The copy of a hand-over: this program again, told the hub window and "1690". */
static BOOL HandOver(void) {
  WCHAR module[MAX_PATH];
  WCHAR hub[24];
  STARTUPINFOW startup;
  PROCESS_INFORMATION process;
  struct search s = {0, NULL};
  s.pid = ParentProcessId();
  EnumWindows(FindHub, (LPARAM)&s);
  if (s.found == NULL || !GetModuleFileNameW(NULL, module, MAX_PATH)) return FALSE;
  wsprintfW(hub, L"%lu", (unsigned long)(ULONG_PTR)s.found);
  SetEnvironmentVariableW(L"PAVOKE_SETUP_HUB", hub);
  SetEnvironmentVariableW(L"PAVOKE_SETUP_EXIT", L"1690");
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  if (!CreateProcessW(module, GetCommandLineW(), NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                      &process)) {
    return FALSE;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return TRUE;
}

/* The hub window to report to: the one a hand-over gave, or the parent's. */
static HWND Hub(void) {
  char given[24];
  struct search s = {0, NULL};
  if (GetEnvironmentVariableA("PAVOKE_SETUP_HUB", given, sizeof(given))) {
    return (HWND)(ULONG_PTR)strtoul(given, NULL, 10);
  }
  s.pid = ParentProcessId();
  EnumWindows(FindHub, (LPARAM)&s);
  return s.found;
}

static void WaitForGo(void) {
  WCHAR go[MAX_PATH];
  if (!GetEnvironmentVariableW(L"PAVOKE_SETUP_GO", go, MAX_PATH)) return;
  while (GetFileAttributesW(go) == INVALID_FILE_ATTRIBUTES) Sleep(20);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR command_line, int show) {
  char asked[16] = "0";
  char wait[16] = "0";
  HWND hub;
  UINT code;
  GetEnvironmentVariableA("PAVOKE_SETUP_EXIT", asked, sizeof(asked));
  GetEnvironmentVariableA("PAVOKE_SETUP_WAIT_MS", wait, sizeof(wait));
  Journal(asked);
  Sleep((DWORD)strtoul(wait, NULL, 10));
  if (strcmp(asked, "hang") == 0) {
    Sleep(INFINITE);
    return 0;
  }
  if (strcmp(asked, "handover") == 0) {
    code = HandOver() ? 0 : 1;
    wsprintfA(asked, "exit\t%u", code);
    AppendLine(asked);
    return (int)code;
  }
  code = (UINT)strtoul(asked, NULL, 10);
  if (code == SETUP_FINISH || code == SETUP_FAILED) {
    hub = Hub();
    WaitForGo();
    if (hub != NULL) PostMessageW(hub, code, 0, 0);
  }
  wsprintfA(asked, "exit\t%u", code);
  AppendLine(asked);
  return (int)code;
}
