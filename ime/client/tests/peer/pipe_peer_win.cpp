// A bare pipe server for the pipe client's tests:
//   pipe_peer.exe <pipe name> <ready event name> <connections> <mode> [<number>]
// It creates the pipe, sets the ready event and serves that many connections (0: until it is
// killed), then exits with 0. Modes:
//   echo         reply with the request
//   size <n>     reply with n bytes in one write
//   empty        reply with a message of no bytes (the pipe is in message mode)
//   silent       never reply
//   late <ms>    reply with the request after <ms> milliseconds, then set the event named
//                "<ready event name>_replied" when the test made one
//   busy         keep the only instance connected to a client of its own, until killed
#include <string>
#include <vector>

#include "platform/win32.h"

namespace {

constexpr DWORD kBufferSize = 1 << 20;
constexpr DWORD kRequestMax = 65536;

long Number(const char16_t* text) {
  long value = 0;
  for (const char16_t* p = text; *p >= u'0' && *p <= u'9'; ++p) value = value * 10 + (*p - u'0');
  return value;
}

// Waits until the client closed its end, so that nothing the client still reads is lost.
void WaitForClientClose(HANDLE pipe) {
  char scratch[16];  // on the stack, which Wine allocated
  DWORD read = 0;
  while (ReadFile(pipe, scratch, sizeof(scratch), &read, nullptr)) {
  }
}

void Serve(HANDLE pipe, const std::u16string& mode, long value, char* landing,
           const std::u16string& replied_event) {
  DWORD read = 0;
  if (!ReadFile(pipe, landing, kRequestMax, &read, nullptr)) return;  // left without asking
  std::vector<char> reply;
  if (mode == u"echo") {
    reply.assign(landing, landing + read);
  } else if (mode == u"size") {
    reply.assign(value, 'x');
  } else if (mode == u"late") {
    Sleep(value);
    reply.assign(landing, landing + read);
  }
  if (mode != u"silent") {
    DWORD written = 0;
    WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
  }
  if (mode == u"late") {
    if (HANDLE replied = OpenEventW(EVENT_MODIFY_STATE, FALSE, replied_event.c_str())) {
      SetEvent(replied);
      CloseHandle(replied);
    }
  }
  WaitForClientClose(pipe);
}

}  // namespace

extern "C" int wmain(int argc, char16_t** argv) {
  if (argc < 5) return 2;
  const LPCWSTR name = argv[1];
  const long connections = Number(argv[3]);
  const std::u16string mode = argv[4];
  const long value = argc > 5 ? Number(argv[5]) : 0;

  const DWORD type = mode == u"empty" ? PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE
                                      : PIPE_TYPE_BYTE | PIPE_READMODE_BYTE;
  HANDLE pipe = CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, type | PIPE_WAIT, 1, kBufferSize,
                                 kBufferSize, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return 3;
  if (mode == u"busy") {
    // A connected only instance makes every other open answer ERROR_PIPE_BUSY.
    if (CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr) ==
        INVALID_HANDLE_VALUE) {
      return 4;
    }
  }
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
  if (ready == nullptr) return 5;
  SetEvent(ready);
  CloseHandle(ready);
  if (mode == u"busy") Sleep(INFINITE);

  // Wine reads pipes only into memory of its own allocator.
  char* landing = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kRequestMax));
  for (long served = 0; connections == 0 || served < connections; ++served) {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 6;
    Serve(pipe, mode, value, landing, std::u16string(argv[2]) + u"_replied");
    DisconnectNamedPipe(pipe);
  }
  CloseHandle(pipe);
  return 0;
}
