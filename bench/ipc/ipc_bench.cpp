// Run: scripts/with-wine.sh <build> wine <build>/bench/ipc/ipc_bench.exe.so
// Both servers run in processes of their own, started from copies in a temporary folder, and
// serve one connection at a time. The round trip is the converter-server client's: the client
// mutex, the key record, the open, the server check, one overlapped write, one read and the
// close. The ping-pong is the least a pipe exchange costs: open, one write, one read, close,
// with the same request bytes and a reply of the same size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ime/base/util.h"
#include "ime/ipc/ipc_client.h"
#include "ime/ipc/ipc_path_manager.h"
#include "ime/ipc/named_event.h"
#include "platform/win32.h"
#include "protocol/commands.pb.h"
#include "platform/utf.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kReplyBuffer = 262144;
constexpr int32_t kTimeoutMs = 500;

fs::path RunFolder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("ipc_bench-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Wine shows the Unix root as drive Z:.
std::u16string Windows(const fs::path& path) {
  std::u16string out = sorq::Util::Utf8ToWide("Z:" + path.string());
  for (char16_t& c : out) {
    if (c == u'/') c = u'\\';
  }
  return out;
}

class Child {
 public:
  // Starts `module` copied as `name` with `arguments` and waits for `ready`.
  Child(const char* module, const char* name, const std::u16string& arguments, HANDLE ready) {
    image_ = RunFolder() / name;
    fs::copy_file(module, image_, fs::copy_options::overwrite_existing);
    std::u16string line = u"\"" + Windows(image_) + u"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                              nullptr, nullptr, &startup, &info_) &&
               WaitForSingleObject(ready, 20000) == WAIT_OBJECT_0;
  }
  ~Child() {
    if (info_.hProcess == nullptr) return;
    TerminateProcess(info_.hProcess, 0);
    WaitForSingleObject(info_.hProcess, 5000);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  bool started() const { return started_; }
  std::string image() const { return pavoke::platform::Utf16ToUtf8(Windows(image_)); }

 private:
  fs::path image_;
  bool started_ = false;
  PROCESS_INFORMATION info_ = {};
};

// The bytes both benchmarks send: a session's NO_OPERATION; the stand-in answers with the id.
std::string Request() {
  sorq::commands::Input input;
  input.set_type(sorq::commands::Input::NO_OPERATION);
  input.set_id(0x123456789);
  return input.SerializeAsString();
}

size_t ReplySize() {
  sorq::commands::Output output;
  output.set_id(0x123456789);
  return output.ByteSizeLong();
}

// The bare server on `pipe`, answering every request with ReplySize() bytes, started and
// ready; null, with the benchmark skipped, when it does not start.
std::unique_ptr<Child> StartBarePeer(benchmark::State& state, const std::u16string& pipe,
                                     const std::u16string& event_name) {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
  auto peer = std::make_unique<Child>(PAVOKE_PIPE_PEER_MODULE, "pipe_peer.exe",
                                      u"\"" + pipe + u"\" " + event_name + u" 0 size " +
                                          sorq::Util::Utf8ToWide(std::to_string(ReplySize())),
                                      ready);
  CloseHandle(ready);
  if (peer->started()) return peer;
  state.SkipWithError("the bare server did not start");
  return nullptr;
}

void BM_ConverterRoundTrip(benchmark::State& state) {
  const std::u16string event_name = sorq::Util::Utf8ToWide(sorq::BuildReadyEventName());
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
  Child server(PAVOKE_SERVER_MODULE, "pavoke_server.exe", u"", ready);
  CloseHandle(ready);
  if (!server.started()) {
    state.SkipWithError("the stand-in did not start");
    return;
  }
  const std::string request = Request();
  char* reply = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kReplyBuffer));
  for (auto _ : state) {
    sorq::IPCClient client("session", server.image());
    size_t size = kReplyBuffer;
    if (!client.Connected() ||
        !client.Call(request.data(), request.size(), reply, &size, kTimeoutMs)) {
      state.SkipWithError("the exchange failed");
      break;
    }
    benchmark::DoNotOptimize(size);
  }
  HeapFree(GetProcessHeap(), 0, reply);
}
BENCHMARK(BM_ConverterRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The client against the bare server: the round trip without the stand-in's own work (its
// journal line and session state), so the gap to the ping-pong is the client's alone. No key
// file is written for this name, so the client takes the key derived from the user's SID.
void BM_ClientToBarePeer(benchmark::State& state) {
  const std::string name = "session_bench";
  const std::u16string event_name = u"Local\\pavoke_bench_peer_ready_" +
                                    sorq::Util::Utf8ToWide(std::to_string(GetCurrentProcessId()));
  const std::u16string pipe =
      sorq::Util::Utf8ToWide("\\\\.\\pipe\\pavoke." + sorq::DeriveKeyFromSid() + "." + name);
  const std::unique_ptr<Child> server = StartBarePeer(state, pipe, event_name);
  if (server == nullptr) return;
  const std::string request = Request();
  char* reply = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kReplyBuffer));
  for (auto _ : state) {
    sorq::IPCClient client(name, server->image());
    size_t size = kReplyBuffer;
    if (!client.Connected() ||
        !client.Call(request.data(), request.size(), reply, &size, kTimeoutMs)) {
      state.SkipWithError("the exchange failed");
      break;
    }
    benchmark::DoNotOptimize(size);
  }
  HeapFree(GetProcessHeap(), 0, reply);
}
BENCHMARK(BM_ClientToBarePeer)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BarePipePingPong(benchmark::State& state) {
  const std::u16string pipe =
      u"\\\\.\\pipe\\pavoke_bench_" + sorq::Util::Utf8ToWide(std::to_string(GetCurrentProcessId()));
  const std::u16string event_name =
      u"Local\\pavoke_bench_ready_" + sorq::Util::Utf8ToWide(std::to_string(GetCurrentProcessId()));
  const std::unique_ptr<Child> server = StartBarePeer(state, pipe, event_name);
  if (server == nullptr) return;
  const std::string request = Request();
  const LPCWSTR name = pipe.c_str();
  for (auto _ : state) {
    HANDLE handle;
    // The server takes one connection at a time: wait while the last one is being closed.
    while ((handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                 nullptr)) == INVALID_HANDLE_VALUE &&
           GetLastError() == ERROR_PIPE_BUSY) {
      WaitNamedPipeW(name, 2000);
    }
    if (handle == INVALID_HANDLE_VALUE) {
      state.SkipWithError("open failed");
      break;
    }
    char reply[256];  // on the stack, which Wine allocated
    DWORD written = 0, read = 0;
    WriteFile(handle, request.data(), static_cast<DWORD>(request.size()), &written, nullptr);
    ReadFile(handle, reply, sizeof(reply), &read, nullptr);
    CloseHandle(handle);
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_BarePipePingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
