// pavoke_server.exe, the converter-server stand-in. It writes the key file, serves the
// per-user pipe one request per connection, sets the ready event, and records every request
// in "pavoke_server.journal" beside itself:
//   start <command-line arguments>
//   request <the request in one line of text format>
//   exit <why>
// Its switches come from "pavoke_server.switches" beside it (see server_state.h): the client
// starts it with "--restricted" at most.
#include <cstdio>
#include <string>
#include <utility>

#include "ime/base/sha1.h"
#include "ime/base/system_util.h"
#include "ime/base/util.h"
#include "ime/ipc/ipc_path_manager.h"
#include "ime/ipc/named_event.h"
#include "ipc/ipc.pb.h"
#include "platform/win32.h"
#include "protocol/commands.pb.h"
#include "stand-ins/pavoke_server/server_state.h"

namespace pavoke::standin {
namespace {

// Used twice below, as the last part of the pipe name and as the name whose key file path is
// looked up.
constexpr char kIpcName[] = "session";
constexpr DWORD kPipeBufferSize = 1 << 20;
constexpr DWORD kRequestMax = 1 << 20;

// The trailing backslash is kept, so callers append a bare file name: "C:\a\b.exe" gives "C:\a\".
// Without any backslash, npos + 1 wraps to 0 and the folder is empty.
std::u16string ProgramFolder() {
  char16_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::u16string folder(path, length);
  return folder.substr(0, folder.find_last_of(u'\\') + 1);
}

// A file that cannot be opened reads as empty text, so a missing switches file leaves the defaults
// in force.
std::string ReadWholeFile(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) text.append(chunk, read);
  CloseHandle(file);
  return text;
}

// Replaces any earlier content and succeeds only if all bytes went out. Empty bytes leave an empty
// file, which is enough for a marker.
bool WriteWholeFile(const std::u16string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  return ok;
}

// Holds one append handle for the whole run, while the sharing flags let others read or delete the
// file meanwhile. If opening failed, the lines are dropped and the server runs on.
class Journal {
 public:
  explicit Journal(const std::u16string& path)
      : file_(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_ALWAYS, 0, nullptr)) {}
  ~Journal() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  void Line(const std::string& text) {
    if (file_ == INVALID_HANDLE_VALUE) return;
    const std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }

 private:
  HANDLE file_;
};

// 32 lower-case hexadecimal characters, new at every start.
std::string NewKey() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  // Counter, process id and uptime are mixed so that two starts get different seeds.
  const std::string seed = std::to_string(counter.QuadPart) + ":" +
                           std::to_string(GetCurrentProcessId()) + ":" +
                           std::to_string(GetTickCount64());
  const std::string digest = sorq::Sha1Digest(seed.data(), seed.size());
  static const char kHex[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 16; ++i) {
    // Without the unsigned cast, a byte above 127 could turn negative and index before kHex.
    // Sixteen bytes at two digits each give the 32 characters: 0xA7 becomes "a7".
    const unsigned char byte = static_cast<unsigned char>(digest[i]);
    key += kHex[byte >> 4];
    key += kHex[byte & 15];
  }
  return key;
}

// Waits until the client closed its end: the sign that it took the reply.
void WaitForClientClose(HANDLE pipe) {
  // What arrives here is thrown away; the loop ends when ReadFile fails because the other end is
  // closed. There is one pipe instance, so a client that stays connected holds up the next.
  char scratch[16];  // on the stack, which Wine allocated
  DWORD read = 0;
  while (ReadFile(pipe, scratch, sizeof(scratch), &read, nullptr)) {
  }
}

// The order matters: the pipe exists before the key file names it, and the event is set after
// both, so whoever it wakes finds a server ready to connect to.
int Run(const char16_t* command_line_arguments) {
  const std::u16string folder = ProgramFolder();
  Journal journal(folder + u"pavoke_server.journal");
  std::string arguments;
  sorq::Util::WideToUtf8(command_line_arguments, &arguments);
  journal.Line("start " + arguments);

  Switches parsed = ParseSwitches(ReadWholeFile(folder + u"pavoke_server.switches"));
  const std::u16string exited_marker = folder + u"pavoke_server.exited";
  // The marker outlasts the process that wrote it. The count is at least 1 when it is compared, so
  // 0 switches the mid-way exit off.
  if (GetFileAttributesW(exited_marker.c_str()) != INVALID_FILE_ATTRIBUTES) {
    parsed.exit_after = 0;  // it left mid-way once already
  }
  // The process id in the upper bits keeps session ids of different server processes apart, with
  // room for about a million each: process 5 starts at 5242881. Adding 1 keeps the first id off
  // the round value.
  ServerState state(std::move(parsed), (static_cast<uint64_t>(GetCurrentProcessId()) << 20) + 1);
  const Switches& switches = state.switches();
  if (switches.exit_at_start) {
    journal.Line("exit at start");
    return 5;
  }

  sorq::ipc::IPCPathInfo info;
  info.set_key(NewKey());
  info.set_process_id(GetCurrentProcessId());
  info.set_thread_id(GetCurrentThreadId());
  info.set_protocol_version(switches.protocol_version);
  info.set_product_version(switches.product_version);
  const std::string pipe_name = "\\\\.\\pipe\\pavoke." + info.key() + "." + kIpcName;
  // The first-instance flag makes creation fail if a pipe of this name already exists, instead of
  // joining it.
  HANDLE pipe = CreateNamedPipeW(
      sorq::Util::Utf8ToWide(pipe_name).c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, kPipeBufferSize,
      kPipeBufferSize, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    journal.Line("exit cannot create the pipe " + std::to_string(GetLastError()));
    return 3;
  }
  const std::u16string key_file = sorq::Util::Utf8ToWide(sorq::GetKeyFilePath(kIpcName));
  if (key_file.empty() || !WriteWholeFile(key_file, info.SerializeAsString())) {
    journal.Line("exit cannot write the key file");
    return 4;
  }

  const std::u16string event_name = sorq::Util::Utf8ToWide(sorq::BuildReadyEventName());
  // An event that someone already waits on must be the one that is set, so opening comes before
  // creating. A new one is manual-reset and stays set for late waiters.
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name.c_str());
  if (ready == nullptr) {
    ready = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
  }
  if (ready != nullptr) SetEvent(ready);

  // Wine reads pipes only into memory of its own allocator.
  char* request = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kRequestMax));
  uint32_t served = 0;
  for (;;) {
    // A client may connect before this call; ERROR_PIPE_CONNECTED reports that and counts as
    // success.
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) break;
    DWORD read = 0;
    // A client that left without sending anything is neither journaled nor counted; disconnecting
    // frees the instance for the next one.
    if (!ReadFile(pipe, request, kRequestMax, &read, nullptr)) {
      DisconnectNamedPipe(pipe);
      continue;
    }
    sorq::commands::Input input;
    const bool parsed = input.ParseFromArray(request, static_cast<int>(read));
    journal.Line("request " + (parsed ? input.ShortDebugString() : std::string("unparsable")));
    ++served;
    // The request is counted and journaled first: with exit_after 2, request 1 is answered and
    // request 2 ends the process unanswered. ExitProcess skips the cleanup below, so the key file
    // is deleted here.
    if (served == switches.exit_after) {
      journal.Line("exit mid-way");
      WriteWholeFile(exited_marker, "");
      DeleteFileW(key_file.c_str());
      ExitProcess(6);
    }
    sorq::commands::Output output;
    state.Handle(input, &output);
    // Four 0xff bytes are an unfinished varint, so no protobuf parser accepts them. The request
    // has still taken effect in the state.
    const std::string reply =
        switches.garbage ? std::string("\xff\xff\xff\xff") : output.SerializeAsString();
    if (switches.slow_ms != 0 && served >= switches.slow_from) Sleep(switches.slow_ms);
    DWORD written = 0;
    WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
    // Disconnecting discards whatever the client has not read yet, so the reply must be taken
    // first.
    WaitForClientClose(pipe);
    DisconnectNamedPipe(pipe);
    if (parsed && input.type() == sorq::commands::Input::SHUTDOWN) break;
  }
  DeleteFileW(key_file.c_str());
  CloseHandle(pipe);
  if (ready != nullptr) CloseHandle(ready);
  journal.Line("exit shutdown");
  return 0;
}

// The arguments after the program name, however it was quoted.
const char16_t* ArgumentsOf(const char16_t* line) {
  // Spaces inside quotes do not end the program name: "C:\My Dir\a.exe" --restricted yields
  // --restricted. Without arguments the result points at the terminating zero.
  bool quoted = false;
  for (; *line; ++line) {
    if (*line == u'"') quoted = !quoted;
    if (*line == u' ' && !quoted) break;
  }
  while (*line == u' ') ++line;
  return line;
}

}  // namespace
}  // namespace pavoke::standin

extern "C" int wmain(int, char16_t**) {
  return pavoke::standin::Run(
      pavoke::standin::ArgumentsOf(reinterpret_cast<const char16_t*>(GetCommandLineW())));
}
