/* Stand-in of the maker's business library kovar_business.dll, for the tests and the demo.
   It reads the records it is given by their byte offsets (not through the companion's
   header), reports readiness from a thread of its own, performs each network task as an
   HTTP request to a loopback back end and replies on its own thread with the caller's
   context, and journals every call.

   Environment:
     KOVAR_BUSINESS_JOURNAL      journal file (one tab-separated line per event); none: no journal
     KOVAR_BUSINESS_ENDPOINT     "127.x.y.z:port" of the back end; other addresses are refused
     KOVAR_BUSINESS_UIN          account number returned by business_get_uin (default 10001)
     KOVAR_BUSINESS_READY_RESULT result handed to the readiness callback (default 0)
     KOVAR_BUSINESS_READY_TIMES  how often readiness is reported (default 1)
*/
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef void(__cdecl* ReadyCallback)(void* context, int32_t result);
typedef void(__cdecl* LogCallback)(void* context, const char* text);
typedef void(__cdecl* TaskCallback)(uint64_t context, int32_t a, int32_t b, const char* data,
                                    int32_t length);

/* Guards the writing of journal lines. It exists only after start_once, so each exported function
   calls that before its first journal line. */
static CRITICAL_SECTION g_journal_lock;
/* 0 is not started, 1 is being set up by the first caller, 2 is ready. */
static LONG g_started = 0;
static LogCallback g_log = NULL;

static void start_once(void) {
  /* The exchange lets exactly one caller move from 0 to 1 and do the setup. The others wait in the
     loop below until it stores 2, so none goes on with an uninitialized lock or without Winsock. */
  if (InterlockedCompareExchange(&g_started, 1, 0) == 0) {
    WSADATA wsa;
    InitializeCriticalSection(&g_journal_lock);
    WSAStartup(MAKEWORD(2, 2), &wsa);
    g_started = 2;
  }
  while (g_started != 2) Sleep(1);
}

static int env_int(const char* name, int fallback) {
  char value[64];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof(value));
  /* The function returns 0 for a missing variable and the size needed for one that is too long;
     both give the fallback. Text that is not a number becomes 0 through atoi. */
  if (n == 0 || n >= sizeof(value)) return fallback;
  return atoi(value);
}

/* Appends text with tabs, line ends and backslashes escaped. */
static void escape_into(char* out, size_t cap, size_t* pos, const char* text) {
  /* Keeps three bytes in reserve: two for an escaped pair and one for the terminator. Longer text
     is cut without an error, and a null pointer appends nothing. A tab inside a value becomes a
     backslash and a t, so it cannot be taken for a field separator. */
  for (; text && *text && *pos + 3 < cap; ++text) {
    char c = *text;
    if (c == '\t' || c == '\n' || c == '\r' || c == '\\') {
      out[(*pos)++] = '\\';
      c = c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\';
    }
    out[(*pos)++] = c;
  }
  out[*pos] = '\0';
}

/* One journal line: fields alternate key, value; the line starts with `event`. */
static void journal(const char* event, int pairs, ...) {
  /* pairs must match the arguments, two strings for each pair; numbers have to be turned into text
     by the caller, because va_arg reads pointers only. */
  char path[MAX_PATH];
  char line[16384];
  size_t pos = 0;
  va_list args;
  DWORD n = GetEnvironmentVariableA("KOVAR_BUSINESS_JOURNAL", path, sizeof(path));
  if (n == 0 || n >= sizeof(path)) return;
  escape_into(line, sizeof(line), &pos, event);
  va_start(args, pairs);
  for (int i = 0; i < pairs; ++i) {
    const char* key = va_arg(args, const char*);
    const char* value = va_arg(args, const char*);
    if (pos + 2 < sizeof(line)) line[pos++] = '\t';
    escape_into(line, sizeof(line), &pos, key);
    if (pos + 2 < sizeof(line)) line[pos++] = '=';
    escape_into(line, sizeof(line), &pos, value);
  }
  va_end(args);
  /* Replaces the terminator left by escape_into, whose limit guarantees room for this byte. The
     line is written by its length, so it needs no terminator. */
  line[pos++] = '\n';
  EnterCriticalSection(&g_journal_lock);
  /* Opened for each line with append access only, so writes go to the end of the file, and shared
     for reading, so a test can read the journal while the library is loaded. */
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, line, (DWORD)pos, &written, NULL);
    CloseHandle(file);
  }
  LeaveCriticalSection(&g_journal_lock);
}

static void hex_of(const unsigned char* bytes, size_t count, char* out, size_t cap) {
  static const char digits[] = "0123456789abcdef";
  size_t i = 0;
  /* Stops while the terminator still fits: three bytes need a cap of 7, since at i = 2 the test is
     6 < 7. The byte 0x1f becomes "1f", and a count of 0 gives an empty string. */
  for (; i < count && 2 * i + 2 < cap; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  out[2 * i] = '\0';
}

/* ---- readiness ---- */

typedef struct {
  ReadyCallback ready;
  int32_t result;
  int times;
} ReadyJob;

/* Owns the job and frees it at the end. A times value of 0 or less reports no readiness at all,
   which lets a test play a library that never becomes ready. */
static DWORD WINAPI ready_thread(void* arg) {
  ReadyJob* job = (ReadyJob*)arg;
  char text[32];
  for (int i = 0; i < job->times; ++i) {
    snprintf(text, sizeof(text), "%d", job->result);
    /* Written before the callback, so the journal shows the readiness ahead of calls the companion
       makes in response to it. */
    journal("ready", 1, "result", text);
    if (g_log) g_log(NULL, "kovar_business ready");
    job->ready(NULL, job->result);
  }
  free(job);
  return 0;
}

__declspec(dllexport) int32_t __cdecl business_initialize(const void* config, void* reserved,
                                                          ReadyCallback ready, void* reserved2) {
  const unsigned char* p = (const unsigned char*)config;
  const unsigned char* app = NULL;
  int32_t kind = 0, level = 0, app_kind = 0;
  const char *work = NULL, *uin = NULL, *version = NULL, *device = NULL, *extra = NULL;
  char k[16], l[16], ak[16], dbg[8], res[32], logp[8];
  start_once();
  /* A null record is journaled and refused with -1, and the readiness callback is not called. */
  if (p == NULL) {
    journal("initialize", 1, "config", "null");
    return -1;
  }
  /* The record as read here: kind at 0, log callback at 8, work folder at 16, a one-byte flag at
     24, account text at 32, level at 40 and the app record at 48. Pointers are copied as 8 bytes,
     so this works in a 64-bit build only. */
  memcpy(&kind, p + 0, 4);
  /* Kept beyond this call, because the readiness thread logs through it; it is set before that
     thread starts. */
  memcpy(&g_log, p + 8, 8);
  memcpy(&work, p + 16, 8);
  memcpy(&uin, p + 32, 8);
  memcpy(&level, p + 40, 4);
  memcpy(&app, p + 48, 8);
  /* Without an app record its values keep their defaults and are journaled as 0 and "(null)". */
  if (app) {
    memcpy(&app_kind, app + 0, 4);
    memcpy(&version, app + 8, 8);
    memcpy(&device, app + 16, 8);
    memcpy(&extra, app + 24, 8);
  }
  snprintf(k, sizeof(k), "%d", kind);
  snprintf(l, sizeof(l), "%d", level);
  snprintf(ak, sizeof(ak), "%d", app_kind);
  snprintf(dbg, sizeof(dbg), "%u", p[24]);
  snprintf(res, sizeof(res), "%s,%s", reserved ? "set" : "null", reserved2 ? "set" : "null");
  snprintf(logp, sizeof(logp), "%s", g_log ? "set" : "null");
  journal("initialize", 12, "kind", k, "log", logp, "work_folder", work ? work : "(null)",
          "debug_net", dbg, "uin", uin ? uin : "(null)", "level", l, "app.kind", ak,
          "app.version", version ? version : "(null)", "app.device", device ? device : "(null)",
          "app.extra", extra ? extra : "(null)", "reserved", res, "ready", ready ? "set" : "null");
  if (ready) {
    /* On the heap because the thread can outlive this call; ready_thread frees it. */
    ReadyJob* job = (ReadyJob*)malloc(sizeof(ReadyJob));
    job->ready = ready;
    job->result = env_int("KOVAR_BUSINESS_READY_RESULT", 0);
    job->times = env_int("KOVAR_BUSINESS_READY_TIMES", 1);
    HANDLE thread = CreateThread(NULL, 0, ready_thread, job, 0, NULL);
    /* Closing the handle does not stop the thread. Readiness may therefore be reported before or
       after this function returns, and callers must cope with both orders. */
    if (thread) CloseHandle(thread);
  }
  return 0;
}

__declspec(dllexport) uint64_t __cdecl business_get_uin(void) {
  char value[32];
  uint64_t uin = 10001;
  DWORD n;
  start_once();
  n = GetEnvironmentVariableA("KOVAR_BUSINESS_UIN", value, sizeof(value));
  if (n > 0 && n < sizeof(value)) uin = _strtoui64(value, NULL, 10);
  /* The buffer is used again for the number as text; the largest 64-bit value has 20 digits and
     fits in its 32 bytes. */
  snprintf(value, sizeof(value), "%llu", (unsigned long long)uin);
  journal("get_uin", 1, "uin", value);
  return uin;
}

/* ---- network tasks ---- */

typedef struct {
  int32_t command, sub_command;
  /* A private copy, freed by task_thread after the reply. */
  unsigned char* request;
  uint32_t length;
  uint64_t context;
  TaskCallback reply;
} TaskJob;

/* POSTs the request to the back end; the reply body (malloc'd) and its size, or NULL. */
static char* http_post(const TaskJob* job, int* status, int* body_length) {
  char endpoint[64], host[64], header[512];
  char* colon;
  struct sockaddr_in addr;
  SOCKET s;
  /* Milliseconds, applied to each single send and receive, not to the exchange as a whole. */
  DWORD timeout = 5000;
  char* response = NULL;
  int size = 0, cap = 0;
  *status = 0;
  *body_length = 0;
  DWORD n = GetEnvironmentVariableA("KOVAR_BUSINESS_ENDPOINT", endpoint, sizeof(endpoint));
  if (n == 0 || n >= sizeof(endpoint)) return NULL;
  colon = strrchr(endpoint, ':');
  if (!colon) return NULL;
  memcpy(host, endpoint, (size_t)(colon - endpoint));
  host[colon - endpoint] = '\0';
  memset(&addr, 0, sizeof(addr));
  addr.sin_family = AF_INET;
  addr.sin_port = htons((u_short)atoi(colon + 1));
  /* Accepts a dotted address only, so a host name such as localhost is refused without a lookup. */
  if (inet_pton(AF_INET, host, &addr.sin_addr) != 1) return NULL;
  /* Loopback only: the back end of the tests and the demo runs on this machine. */
  if ((ntohl(addr.sin_addr.s_addr) >> 24) != 127) return NULL;
  s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return NULL;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof(timeout));
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (const char*)&timeout, sizeof(timeout));
  if (connect(s, (struct sockaddr*)&addr, sizeof(addr)) != 0) {
    closesocket(s);
    return NULL;
  }
  /* HTTP/1.0 with "Connection: close" makes the end of the connection mark the end of the reply,
     so the loop below needs neither the reply's length nor chunk decoding. */
  int header_length = snprintf(header, sizeof(header),
                               "POST /task?command=%d&sub=%d&context=%llu HTTP/1.0\r\n"
                               "Host: %s\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Length: %u\r\nConnection: close\r\n\r\n",
                               job->command, job->sub_command,
                               (unsigned long long)job->context, endpoint, job->length);
  if (send(s, header, header_length, 0) != header_length ||
      (job->length > 0 && send(s, (const char*)job->request, (int)job->length, 0) !=
                              (int)job->length)) {
    closesocket(s);
    return NULL;
  }
  for (;;) {
    /* Keeps at least 4096 bytes free before each receive: the buffer starts at 8192 and doubles to
       16384 once more than 4096 bytes have arrived. */
    if (size + 4096 > cap) {
      cap = cap ? cap * 2 : 8192;
      response = (char*)realloc(response, (size_t)cap);
    }
    int got = recv(s, response + size, cap - size, 0);
    /* 0 is the orderly end of the connection, a negative value an error or time-out; in both cases
       the bytes received so far are examined below. */
    if (got <= 0) break;
    size += got;
  }
  closesocket(s);
  char* end = NULL;
  for (int i = 0; i + 3 < size; ++i) {
    if (memcmp(response + i, "\r\n\r\n", 4) == 0) {
      end = response + i + 4;
      break;
    }
  }
  /* "HTTP/1.x 200" is 12 characters long and its status begins at offset 9, so a shorter reply has
     no full status to read. */
  if (!end || size < 12 || memcmp(response, "HTTP/1.", 7) != 0) {
    free(response);
    return NULL;
  }
  *status = atoi(response + 9);
  *body_length = (int)(response + size - end);
  /* Moves the body to the start of the buffer, so the caller can free the pointer it gets; memmove
     because the two ranges can overlap. The body has no terminator and must be used with its
     length. */
  memmove(response, end, (size_t)*body_length);
  return response;
}

static DWORD WINAPI task_thread(void* arg) {
  TaskJob* job = (TaskJob*)arg;
  int status = 0, length = 0;
  char* body = http_post(job, &status, &length);
  char ctx[32], st[16], len[16];
  /* Only 200 delivers a body. Other statuses are journaled but reach the caller as a null body of
     length 0, the same as no answer at all, which is journaled with status 0. */
  if (status != 200 && body) {
    free(body);
    body = NULL;
    length = 0;
  }
  snprintf(ctx, sizeof(ctx), "%llu", (unsigned long long)job->context);
  snprintf(st, sizeof(st), "%d", status);
  snprintf(len, sizeof(len), "%d", length);
  journal("reply", 3, "context", ctx, "status", st, "length", len);
  /* The callback gets the caller's context and both command numbers back unchanged. The body is
     freed right after it returns, so a callback that needs it later must copy it. */
  if (job->reply) job->reply(job->context, job->command, job->sub_command, body, length);
  free(body);
  free(job->request);
  free(job);
  return 0;
}

__declspec(dllexport) int32_t __cdecl business_net_start_task(int32_t command, int32_t sub_command,
                                                              const void* request, uint32_t length,
                                                              uint64_t context,
                                                              TaskCallback reply) {
  char cmd[16], sub[16], ctx[32], len[16];
  /* Two digits for each byte and a terminator: 3 bytes need 7. The length is widened first, so
     doubling it cannot overflow 32 bits in a 64-bit build. */
  char* hex = (char*)malloc(2 * (size_t)length + 1);
  TaskJob* job = (TaskJob*)calloc(1, sizeof(TaskJob));
  start_once();
  hex_of((const unsigned char*)request, request ? length : 0, hex, 2 * (size_t)length + 1);
  snprintf(cmd, sizeof(cmd), "%d", command);
  snprintf(sub, sizeof(sub), "%d", sub_command);
  snprintf(ctx, sizeof(ctx), "%llu", (unsigned long long)context);
  snprintf(len, sizeof(len), "%u", length);
  journal("task", 5, "command", cmd, "sub", sub, "context", ctx, "length", len, "bytes", hex);
  free(hex);
  /* The request is the caller's only during the call. */
  job->command = command;
  job->sub_command = sub_command;
  /* A null request is sent as an empty one, while the journal line above shows the length the
     caller passed. */
  job->length = request ? length : 0;
  /* At least one byte, since malloc(0) may return null. */
  job->request = (unsigned char*)malloc(job->length ? job->length : 1);
  if (job->length) memcpy(job->request, request, job->length);
  job->context = context;
  job->reply = reply;
  /* From here the job belongs to the thread, which frees it. Only when no thread starts is it
     freed here, and then the caller gets -1 and no reply. */
  HANDLE thread = CreateThread(NULL, 0, task_thread, job, 0, NULL);
  if (!thread) {
    free(job->request);
    free(job);
    return -1;
  }
  CloseHandle(thread);
  return 0;
}

/* ---- reports ---- */

__declspec(dllexport) int32_t __cdecl business_report_single(const char* name, const char* text) {
  start_once();
  /* The mode field is what tells this call from business_report_instantly in the journal; neither
     sends anything to the back end. */
  journal("report", 3, "mode", "single", "name", name ? name : "(null)", "text",
          text ? text : "(null)");
  return 0;
}

__declspec(dllexport) int32_t __cdecl business_report_instantly(const char* name,
                                                                const char* text) {
  start_once();
  journal("report", 3, "mode", "instantly", "name", name ? name : "(null)", "text",
          text ? text : "(null)");
  return 0;
}
