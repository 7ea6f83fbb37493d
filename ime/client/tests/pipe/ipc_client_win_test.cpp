/*
 * Runs IPCClient and TerminateServer against a real pipe server process and checks the results,
 * the last call error and the captured log lines. In most tests a Peer copies and starts the
 * server program, waits for its ready event, and a client built with an expected image path
 * connects in its constructor; Exchange then makes one call and returns a size or -1. The peers
 * listen on the one pipe name derived from kName, so a peer has to be gone before another test
 * starts its own. The mutex and landing memory tests add threads, which hand their results back
 * through structs on the test's stack.
 */
#include "ime/ipc/ipc_client.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ime/base/util.h"
#include "ime/ipc/client_mutex.h"
#include "ime/ipc/ipc_path_manager.h"
#include "platform/win32.h"
#include "testing/sorq_log_capture.h"
#include "testing/test_support.h"
#include "testing/wait.h"

namespace sorq {
namespace {

using pavoke::testing::SorqLogCapture;
using pavoke::testing::TempDir;
using pavoke::testing::WinPath;

// Begins with "session", so it takes the converter's client mutex; no key file has this
// name, so the pipe key is the SID-derived one.
constexpr char kName[] = "session_wiretest";
// The capacity offered for a reply. The two tests on reply size use this number and this number
// plus one, so they must change with it.
constexpr size_t kBuffer = 262144;

std::string Utf8(const std::u16string& text) {
  std::string out;
  Util::WideToUtf8(text.c_str(), &out);
  return out;
}

// Fills the path manager's record with the fallback first and builds the name from it, so that the
// peer listens on the pipe that a client made with kName opens.
std::string PipeName() {
  IPCPathManager* manager = IPCPathManager::GetIPCPathManager(kName);
  manager->MakeFallbackPathInfo();
  std::string name;
  manager->BuildPipeName(&name);
  return name;
}

// The bare pipe server, run from a copy of its module in the test's folder.
class Peer {
 public:
  // `arguments`: the number of connections to serve (0: any), the mode and its number.
  Peer(const TempDir& dir, const std::u16string& arguments, const char* file = "pipe_peer.exe") {
    image_ = dir.path() / file;
    std::filesystem::copy_file(PAVOKE_PIPE_PEER_MODULE, image_);
    const std::u16string event_name =
        u"Local\\pavoke_pipe_peer_" + Util::Utf8ToWide(std::to_string(GetCurrentProcessId()));
    // Both events must exist before the process starts, because the peer only opens them by name:
    // without the ready event it exits with 5, and without the second one it skips the signal.
    // Both are manual-reset, so a signal stays visible to later waits.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
    replied_ = CreateEventW(nullptr, TRUE, FALSE, (event_name + u"_replied").c_str());
    // The order is the peer's argv: its own path, the pipe name, the ready event, then
    // connections, mode and number. The event name holds no space and needs no quotes.
    std::u16string line = u"\"" + WinPath(image_) + u"\" \"" + Util::Utf8ToWide(PipeName()) +
                          u"\" " + event_name + u" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                              nullptr, nullptr, &startup, &info_);
    if (!started_) std::fprintf(stderr, "CreateProcessW of the peer failed: %lu\n", GetLastError());
    if (started_) {
      // Waiting on the process too ends the wait early when the peer fails before it is ready. The
      // ready event comes first because the lowest signalled index is returned: a peer that
      // signalled counts as started even if it has already ended.
      HANDLE both[] = {ready, info_.hProcess};
      started_ = WaitForMultipleObjects(2, both, FALSE, 10000) == WAIT_OBJECT_0;
    }
    CloseHandle(ready);
  }
  // Waits for the process to end before returning, so that the pipe name is free for the next peer
  // and the image is no longer in use when the TempDir, declared earlier in each test, is
  // destroyed. The code 99 differs from the 0 of a peer that finished by itself.
  ~Peer() {
    CloseHandle(replied_);
    if (info_.hProcess == nullptr) return;
    TerminateProcess(info_.hProcess, 99);
    WaitForSingleObject(info_.hProcess, 5000);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  bool started() const { return started_; }
  uint32_t pid() const { return info_.dwProcessId; }
  std::string image() const { return Utf8(WinPath(image_)); }
  // Exit code once it ended within `ms`, else STILL_ACTIVE.
  // In "late" mode: the peer has written its late reply.
  ::testing::AssertionResult LateReplyWritten() const {
    if (WaitForSingleObject(replied_, pavoke::testing::ScaledMs(10000)) == WAIT_OBJECT_0) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the peer wrote no late reply";
  }
  // The result of the wait is not needed: a process still running reports STILL_ACTIVE as its
  // code. With 0 ms this only polls.
  DWORD ExitCodeAfter(DWORD ms) const {
    WaitForSingleObject(info_.hProcess, ms);
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  std::filesystem::path image_;
  BOOL started_ = FALSE;
  HANDLE replied_ = nullptr;
  PROCESS_INFORMATION info_ = {};
};

// One exchange; the reply's size, or -1 when the call failed.
long Exchange(IPCClient& client, const std::string& request, std::vector<char>* reply,
              int32_t timeout_ms = 2000) {
  // `size` goes in as the capacity and comes out as the received length, so the vector is brought
  // back to full size on each call. After a failure it keeps all kBuffer bytes, and an empty reply
  // gives 0 rather than -1.
  reply->assign(kBuffer, '\0');
  size_t size = reply->size();
  if (!client.Call(request.data(), request.size(), reply->data(), &size, timeout_ms)) return -1;
  reply->resize(size);
  return static_cast<long>(size);
}

TEST(IPCClient, NoServerIsNoConnection) {
  SorqLogCapture log;
  IPCClient client(kName, "C:\\any\\pavoke_server.exe");
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(client.GetLastCallError(), IPC_NO_CONNECTION);
  // The count covers the constructor alone: it tries the pipe twice, and each try logs one line.
  EXPECT_EQ(log.Count("ERROR", "Server is not running: 2"), 2) << log.Dump();
  // Each failed open cleared the key record.
  EXPECT_EQ(client.GetServerProtocolVersion(), 0u);
  EXPECT_EQ(client.GetServerProductVersion(), "0.0.0.0");
  EXPECT_EQ(client.GetServerProcessId(), 0u);
  std::vector<char> reply;
  EXPECT_EQ(Exchange(client, "x", &reply), -1);
  EXPECT_TRUE(log.Has("ERROR", "IPCClient is not connected"));
}

TEST(IPCClient, OneExchangeWithTheExpectedServer) {
  TempDir dir;
  // With one connection to serve, the peer returns 0 as soon as that client closes its end.
  // `client` is still alive at the last check, so the exit shows that the call itself closed the
  // pipe.
  Peer peer(dir, u"1 echo");
  ASSERT_TRUE(peer.started());
  // The tests that look for VERBOSE lines pass 1 here; the others use the default.
  SorqLogCapture log(1);
  IPCClient client(kName, peer.image());
  ASSERT_TRUE(client.Connected()) << log.Dump();
  EXPECT_EQ(client.GetPipeServerProcessId(), peer.pid());
  // The pipe's own server, though the key record (the SID fallback here) names no process.
  EXPECT_EQ(client.GetServerProcessId(), peer.pid());
  EXPECT_TRUE(log.Has("VERBOSE", "Got server ProcessID: " + std::to_string(peer.pid())));
  std::vector<char> reply;
  ASSERT_EQ(Exchange(client, "ping bytes", &reply), 10) << log.Dump();
  EXPECT_EQ(std::string(reply.begin(), reply.end()), "ping bytes");
  // One exchange per object.
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(Exchange(client, "again", &reply), -1);
  EXPECT_EQ(client.GetLastCallError(), IPC_NO_CONNECTION);
  // Closing the pipe after the read lets the server end.
  EXPECT_EQ(peer.ExitCodeAfter(5000), 0u);
}

TEST(IPCClient, ServerOfAnotherImageIsRefused) {
  TempDir dir;
  // With 0 the peer carries on after a client that leaves without a request, so both passes of the
  // loop meet the same process.
  Peer peer(dir, u"0 echo");
  ASSERT_TRUE(peer.started());
  // The same bytes under another name are another program.
  const std::filesystem::path other = dir.path() / "pavoke_server.exe";
  std::filesystem::copy_file(PAVOKE_PIPE_PEER_MODULE, other);
  for (const std::string& expected : {Utf8(WinPath(other)), std::string()}) {
    SCOPED_TRACE(expected);
    SorqLogCapture log;
    IPCClient client(kName, expected);
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.GetLastCallError(), IPC_INVALID_SERVER);
    EXPECT_TRUE(log.Has("ERROR", "Connecting to invalid server"));
  }
}

TEST(IPCClient, EmptyReplyIsASuccessfulExchange) {
  TempDir dir;
  Peer peer(dir, u"0 empty");
  ASSERT_TRUE(peer.started());
  SorqLogCapture log;
  IPCClient client(kName, peer.image());
  ASSERT_TRUE(client.Connected());
  std::vector<char> reply;
  // 0 is a received length here; a failed call would give -1. The peer's pipe is in message mode,
  // where a write of no bytes still completes the client's read.
  EXPECT_EQ(Exchange(client, "request", &reply), 0);
  EXPECT_EQ(client.GetLastCallError(), IPC_NO_ERROR);
  EXPECT_TRUE(log.Has("WARNING", "Received 0 result.")) << log.Dump();
}

TEST(IPCClient, EmptyRequestIsNotSent) {
  TempDir dir;
  Peer peer(dir, u"0 echo");
  ASSERT_TRUE(peer.started());
  SorqLogCapture log;
  IPCClient client(kName, peer.image());
  ASSERT_TRUE(client.Connected());
  std::vector<char> reply;
  // The client is connected, so the failure comes from the empty request and not from the
  // connection or a time-out.
  EXPECT_EQ(Exchange(client, "", &reply), -1);
  EXPECT_EQ(client.GetLastCallError(), IPC_UNKNOWN_ERROR);
  EXPECT_TRUE(log.Has("WARNING", "buf length is 0"));
}

TEST(IPCClient, ReplyNeverSentTimesOutAndCancelsTheRead) {
  TempDir dir;
  // The reply comes after the client gave up; a read still pending would receive it.
  Peer peer(dir, u"0 late 700");
  ASSERT_TRUE(peer.started());
  SorqLogCapture log;
  IPCClient client(kName, peer.image());
  ASSERT_TRUE(client.Connected());
  // Calls the client directly instead of through Exchange, so that the '#' filling can show
  // whether anything was written to the buffer.
  std::vector<char> reply(kBuffer, '#');
  size_t size = reply.size();
  const std::string request = "too slow";
  EXPECT_FALSE(client.Call(request.data(), request.size(), reply.data(), &size, 200));
  EXPECT_EQ(client.GetLastCallError(), IPC_TIMEOUT_ERROR);
  EXPECT_TRUE(log.Has("WARNING", "Timeout: 200"));
  EXPECT_TRUE(log.Has("ERROR", "RecvIPCMessage() failed"));
  EXPECT_FALSE(log.Contains("Failed to CancelIo"));
  // Only after the peer has written can a leftover read show itself by having taken the reply. The
  // next call then receives the 8 bytes of "too slow" and not an answer to "next".
  ASSERT_TRUE(peer.LateReplyWritten());
  // The late reply still waits in the pipe for the next read: no read of the call that gave
  // up was left to take it, and the caller's buffer was never written.
  std::vector<char> next;
  ASSERT_EQ(Exchange(client, "next", &next), static_cast<long>(request.size()));
  EXPECT_EQ(std::string(next.begin(), next.end()), request);
  EXPECT_EQ(reply[0], '#');
  EXPECT_EQ(reply[request.size() - 1], '#');
}

TEST(IPCClient, ExchangeAfterACancelledReadGetsOnlyItsOwnReply) {
  TempDir dir;
  Peer peer(dir, u"0 late 300");
  ASSERT_TRUE(peer.started());
  std::vector<char> reply;
  {
    // The block ends the first client and closes its end. The peer has a single pipe instance and
    // can accept the second client only after that.
    IPCClient client(kName, peer.image());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(Exchange(client, "the first request, given up", &reply, 50), -1);
    EXPECT_EQ(client.GetLastCallError(), IPC_TIMEOUT_ERROR);
    // The late reply went to the pipe the client gave up on.
    ASSERT_TRUE(peer.LateReplyWritten());
  }
  // The reads of one thread share their landing memory: the second sees its bytes alone.
  IPCClient client(kName, peer.image());
  ASSERT_TRUE(client.Connected());
  // The default 2000 ms outlasts the peer's delay of 300 ms. The first request had 27 bytes, so
  // remains of it would show up as a longer or different reply than the 6 bytes of "second".
  ASSERT_EQ(Exchange(client, "second", &reply), 6);
  EXPECT_EQ(std::string(reply.begin(), reply.end()), "second");
}

// `size` starts at -2, which Exchange does not return, so a thread that never got to its call
// differs from one whose call failed with -1.
struct ThreadWork {
  std::string image;
  long size = -2;
  std::string reply;
};

// Makes the client and its call on the new thread, so that the read uses that thread's memory. The
// results are left in the struct and checked by the test's thread after this one has ended.
DWORD WINAPI ExchangeOnThread(void* argument) {
  ThreadWork& work = *static_cast<ThreadWork*>(argument);
  IPCClient client(kName, work.image);
  std::vector<char> reply;
  work.size = Exchange(client, "from a thread", &reply);
  work.reply.assign(reply.begin(), reply.end());
  return 0;
}

// Each thread keeps its own landing memory, released when the thread ends.
TEST(IPCClient, ExchangesOnThreadsThatThenEnd) {
  TempDir dir;
  Peer peer(dir, u"0 echo");
  ASSERT_TRUE(peer.started());
  // The second round starts after the first thread has ended, so it also runs after that thread's
  // memory was released.
  for (int round = 0; round < 2; ++round) {
    ThreadWork work{peer.image()};
    HANDLE thread = CreateThread(nullptr, 0, ExchangeOnThread, &work, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed query cannot pass for the thread's 0.
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(work.size, 13);
    EXPECT_EQ(work.reply, "from a thread");
  }
}

TEST(IPCClient, ReplyOfExactlyTheBufferSizeIsWhole) {
  TempDir dir;
  // Exactly kBuffer bytes: a full buffer alone must not be taken for a reply that is too long.
  Peer peer(dir, u"0 size 262144");
  ASSERT_TRUE(peer.started());
  IPCClient client(kName, peer.image());
  ASSERT_TRUE(client.Connected());
  std::vector<char> reply;
  EXPECT_EQ(Exchange(client, "big", &reply), 262144);
}

TEST(IPCClient, ReplyLongerThanTheBufferIsBroken) {
  TempDir dir;
  // One byte more than kBuffer. The log line names the capacity and the rest that did not fit,
  // 262144 + 1.
  Peer peer(dir, u"0 size 262145");
  ASSERT_TRUE(peer.started());
  SorqLogCapture log;
  IPCClient client(kName, peer.image());
  ASSERT_TRUE(client.Connected());
  std::vector<char> reply;
  EXPECT_EQ(Exchange(client, "bigger", &reply), -1);
  EXPECT_EQ(client.GetLastCallError(), IPC_BROKEN_MESSAGE);
  EXPECT_TRUE(log.Has("ERROR", "Reply is larger than the buffer: 262144 + 1")) << log.Dump();
}

TEST(IPCClient, BusyPipeOnBothAttemptsIsATimeOut) {
  TempDir dir;
  // The peer connects to itself before it sets the ready event, so the pipe is already busy at the
  // client's first attempt.
  Peer peer(dir, u"0 busy");
  ASSERT_TRUE(peer.started());
  SorqLogCapture log;
  IPCClient client(kName, peer.image());
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(client.GetLastCallError(), IPC_TIMEOUT_ERROR) << log.Dump();
  EXPECT_EQ(log.Count("ERROR", "WaitNamedPipe failed: 121"), 2) << log.Dump();
}

// Holds the converter client mutex on a thread of its own until told to let go.
struct MutexHolder {
  // A Windows mutex belongs to a thread, and its owner can take it again without waiting. Holding
  // it on the test's own thread would not stop a client made there, and the thread that took it
  // must also release it.
  static DWORD WINAPI Run(void* self) {
    auto* h = static_cast<MutexHolder*>(self);
    HANDLE mutex = GetClientMutex(kName);
    WaitForSingleObject(mutex, INFINITE);
    SetEvent(h->held);
    WaitForSingleObject(h->release, INFINITE);
    ReleaseMutex(mutex);
    return 0;
  }
  // The struct does not close its events; each test does so after the holder thread has ended.
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

struct Connector {
  // Constructing the client is the whole connection step, so this thread lasts as long as that
  // step is held up.
  static DWORD WINAPI Run(void* self) {
    auto* c = static_cast<Connector*>(self);
    IPCClient client(kName, c->expected);
    c->connected = client.Connected();
    return 0;
  }
  std::string expected;
  bool connected = false;
};

TEST(IPCClient, ClientMutexSerialisesTheConnectionStep) {
  TempDir dir;
  Peer peer(dir, u"0 echo");
  ASSERT_TRUE(peer.started());
  MutexHolder holder;
  HANDLE holder_thread = CreateThread(nullptr, 0, &MutexHolder::Run, &holder, 0, nullptr);
  // Without this wait the other client could take the mutex first and connect at once.
  ASSERT_EQ(WaitForSingleObject(holder.held, 5000), WAIT_OBJECT_0);

  Connector connector{peer.image()};
  // The 300 ms below stay well under the 2000 ms after which a client goes on without the mutex,
  // so a thread still running then is waiting for its turn.
  HANDLE connector_thread = CreateThread(nullptr, 0, &Connector::Run, &connector, 0, nullptr);
  // The second client waits while the first holds the mutex...
  EXPECT_EQ(WaitForSingleObject(connector_thread, 300), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(holder.release);
  // ...and connects once it is released.
  EXPECT_EQ(WaitForSingleObject(connector_thread, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(connector.connected);
  WaitForSingleObject(holder_thread, 5000);
  for (HANDLE h : {holder_thread, connector_thread, holder.held, holder.release}) CloseHandle(h);
}

TEST(IPCClient, MutexHeldTooLongIsLoggedAndTheClientGoesOn) {
  TempDir dir;
  Peer peer(dir, u"0 echo");
  ASSERT_TRUE(peer.started());
  MutexHolder holder;
  HANDLE holder_thread = CreateThread(nullptr, 0, &MutexHolder::Run, &holder, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(holder.held, 5000), WAIT_OBJECT_0);
  SorqLogCapture log;
  {
    // Made on the test's thread while the holder still owns the mutex. The mutex is released only
    // after the log check, so the connection was made without it.
    IPCClient client(kName, peer.image());
    EXPECT_TRUE(client.Connected());
  }
  EXPECT_TRUE(log.Has("ERROR", "IPC client was not available even after 2000 msec."));
  SetEvent(holder.release);
  WaitForSingleObject(holder_thread, 5000);
  for (HANDLE h : {holder_thread, holder.held, holder.release}) CloseHandle(h);
}

TEST(TerminateServer, EndsOnlyTheExpectedServerAtThePipe) {
  TempDir dir;
  {
    SorqLogCapture log;
    // No server at the pipe counts as success, since there is nothing left to end.
    EXPECT_TRUE(TerminateServer(kName, "C:\\any\\pavoke_server.exe"));
    EXPECT_TRUE(log.Has("ERROR", "Server session_wiretest is not running"));
  }
  Peer peer(dir, u"0 silent");
  ASSERT_TRUE(peer.started());
  {
    SorqLogCapture log;
    EXPECT_FALSE(TerminateServer(kName, Utf8(dir.win()) + "\\other.exe"));
    EXPECT_EQ(peer.ExitCodeAfter(0), static_cast<DWORD>(STILL_ACTIVE));
  }
  SorqLogCapture log(1);
  EXPECT_TRUE(TerminateServer(kName, peer.image()));
  // A peer serving without limit does not return by itself, and ~Peer has not run yet, so the 0 is
  // the code that TerminateServer ended it with.
  EXPECT_EQ(peer.ExitCodeAfter(5000), 0u);
  EXPECT_TRUE(log.Has("VERBOSE", "Success to terminate the server: session_wiretest " +
                                     std::to_string(peer.pid())));
}

}  // namespace
}  // namespace sorq
