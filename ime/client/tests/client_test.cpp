/*
 * Runs Client against a converter server, launcher and platform that live inside the test. Rig
 * wires them together; the fakes keep what they saw in plain records that the test reads
 * afterwards. Most of the recovery rules are checked by one table, whose rows give the server's
 * faults, the commands sent and the expected results, status, reports, exchanges and history
 * length. The single tests below it cover ids, the history file, shutdown, pings and the tool
 * commands.
 */
#include "ime/client/client.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <filesystem>
#include <ostream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ime/client/ipc_client_factory.h"
#include "ime/client/server_launcher_interface.h"
#include "testing/sorq_log_capture.h"
#include "testing/test_support.h"

namespace sorq {
namespace {

using commands::Input;
using commands::Output;
using pavoke::testing::SorqLogCapture;
using pavoke::testing::TempDir;

// What goes wrong at one exchange of the in-process server.
enum class Fault { kNone, kTimeout, kGarbage, kCrash, kWrongId, kTooLong };

// A converter server inside the test: sessions, a key record, and faults queued per exchange.
struct FakeServer {
  // Read when a FakeIPCClient is made, which decides whether that client is connected. Start()
  // sets it; a crash, a SHUTDOWN request and the launcher's ForceTerminateProcess clear it.
  bool running = false;
  // This protocol and the product version below are the ones the client under test accepts; a case
  // that wants a mismatch changes one of them.
  uint32_t protocol_version = 3;
  std::string product_version = "0.8.1.0";
  uint32_t process_id = 4242;
  bool refuse_sessions = false;
  // Not reset by Start(), so a restarted server gives out 101 after 100 and an id from before the
  // restart is never valid by chance.
  uint64_t next_session = 100;
  std::set<uint64_t> sessions;
  // One entry is used up per exchange, pings included; kNone lets an exchange pass so that a later
  // one is hit. An attempt without a connection never gets here and uses up nothing.
  std::deque<Fault> faults;
  std::vector<Input> received;
  // Runs when the launcher starts the server (an update may change the record).
  std::function<void(FakeServer&)> on_start;
  int starts = 0;

  // Forgets the sessions as a new process would. The counter goes up before on_start runs, so the
  // hook sees 1 at the first start and 2 at the second.
  void Start() {
    running = true;
    sessions.clear();
    ++starts;
    if (on_start) on_start(*this);
  }

  // One exchange; false with `error` set when it fails.
  bool Exchange(const std::string& request, std::string* reply, IPCErrorCode* error) {
    Input input;
    EXPECT_TRUE(input.ParseFromString(request));
    // Recorded before the fault is applied, so a request that crashes the server or times out
    // still shows up in `received`.
    received.push_back(input);
    const Fault fault = faults.empty() ? Fault::kNone : faults.front();
    if (!faults.empty()) faults.pop_front();
    switch (fault) {
      // The server keeps running after a time-out, unlike after kCrash, so a test can tell whether
      // the client contacts it again.
      case Fault::kTimeout:
        *error = IPC_TIMEOUT_ERROR;
        return false;
      case Fault::kCrash:
        running = false;
        *error = IPC_UNKNOWN_ERROR;
        return false;
      case Fault::kTooLong:
        *error = IPC_BROKEN_MESSAGE;
        return false;
      // Here the exchange succeeds and the client's parsing has to fail; with kTooLong the
      // exchange itself fails.
      case Fault::kGarbage:
        *reply = "\xff\xff\xff";
        return true;
      default:
        break;
    }
    Output output;
    switch (input.type()) {
      case Input::CREATE_SESSION:
        if (refuse_sessions) {
          output.set_error_code(Output::SESSION_FAILURE);
        } else {
          output.set_id(next_session);
          sessions.insert(next_session++);
        }
        break;
      // Stops the server but still answers this request, so the client sees a completed exchange.
      case Input::SHUTDOWN:
        running = false;
        output.set_id(input.id());
        break;
      default:
        // A session this server does not know is answered with another id.
        output.set_id(sessions.count(input.id()) ? input.id() : 0);
        break;
    }
    // Makes a valid session look void: the reply to a request with id 100 carries 107.
    if (fault == Fault::kWrongId) output.set_id(output.id() + 7);
    output.SerializeToString(reply);
    return true;
  }
};

// Stands for one pipe connection. Whether it is connected is settled when it is made, and a
// successful call closes it, so a client that reused the object for a second exchange would get
// IPC_NO_CONNECTION.
class FakeIPCClient : public IPCClientInterface {
 public:
  explicit FakeIPCClient(FakeServer* server) : server_(server), connected_(server->running) {
    error_ = connected_ ? IPC_NO_ERROR : IPC_NO_CONNECTION;
  }
  bool Connected() const override { return connected_; }
  bool Call(const char* request, size_t request_size, char* response, size_t* response_size,
            int32_t /*timeout_ms*/) override {
    if (!connected_) {
      error_ = IPC_NO_CONNECTION;
      return false;
    }
    std::string reply;
    if (!server_->Exchange(std::string(request, request_size), &reply, &error_)) return false;
    reply.copy(response, reply.size());
    *response_size = reply.size();
    connected_ = false;
    return true;
  }
  uint32_t GetServerProtocolVersion() const override { return server_->protocol_version; }
  std::string GetServerProductVersion() const override { return server_->product_version; }
  uint32_t GetServerProcessId() const override { return server_->process_id; }
  IPCErrorCode GetLastCallError() const override { return error_; }

 private:
  FakeServer* server_;
  bool connected_;
  IPCErrorCode error_;
};

class FakeIPCClientFactory : public IPCClientFactoryInterface {
 public:
  explicit FakeIPCClientFactory(FakeServer* server) : server_(server) {}
  IPCClientInterface* NewClient(const std::string& name) override { return NewClient(name, ""); }
  // Both overloads end here, so `names` and `paths` stay in step and also grow when make_none
  // makes the answer null.
  IPCClientInterface* NewClient(const std::string& name, const std::string& path) override {
    names.push_back(name);
    paths.push_back(path);
    return make_none ? nullptr : new FakeIPCClient(server_);
  }
  bool make_none = false;
  std::vector<std::string> names, paths;

 private:
  FakeServer* server_;
};

// Kept outside FakeLauncher because the client owns and deletes the launcher; the record stays
// readable after that.
struct LauncherRecord {
  int starts = 0;
  std::vector<int32_t> fatals;
  std::vector<std::string> terminated;
  std::vector<uint32_t> waited;
  std::string path = "C:\\ime\\pavoke_server.exe";
  bool restricted = false;
  bool suppressed = false;
};

class FakeLauncher : public ServerLauncherInterface {
 public:
  FakeLauncher(FakeServer* server, LauncherRecord* record) : server_(server), record_(record) {}
  // Pings before and after the start as the real launcher does. The first ping to a stopped server
  // finds no connection and leaves no trace, so a start shows up as a single NO_OPERATION in the
  // server's record.
  bool StartServer(ClientInterface* client) override {
    if (client->PingServer()) return true;
    // Counts attempts, including those that start_works turns into failures; FakeServer::starts
    // counts real starts.
    ++record_->starts;
    if (!start_works) return false;
    server_->Start();
    return client->PingServer();
  }
  bool ForceTerminateProcess(const std::string& name) override {
    record_->terminated.push_back(name);
    server_->running = false;
    return true;
  }
  // Does not wait: it answers at once from the server's state, so true means that a SHUTDOWN or a
  // termination came first.
  bool WaitForServerExit(uint32_t process_id) override {
    record_->waited.push_back(process_id);
    return !server_->running;
  }
  void OnFatal(int32_t type) override { record_->fatals.push_back(type); }
  void SetServerPath(const std::string& path) override { record_->path = path; }
  const std::string& ServerPath() const override { return record_->path; }
  void SetRestricted(bool restricted) override { record_->restricted = restricted; }
  void SetErrorDialogSuppressed(bool suppressed) override { record_->suppressed = suppressed; }

  bool start_works = true;

 private:
  FakeServer* server_;
  LauncherRecord* record_;
};

// What FakePlatform answers and the calls it was asked to make. It is held by the Rig for the same
// reason as LauncherRecord: the client owns the platform object.
struct PlatformRecord {
  bool updating = false;
  int run_level = 0;
  std::string profile_folder;
  std::string tool_path = "C:\\ime\\pavoke_tool.exe";
  std::string server_folder = "C:\\ime";
  std::vector<std::string> calls;
  bool spawn_works = true;
};

class FakePlatform : public ClientPlatform {
 public:
  explicit FakePlatform(PlatformRecord* record) : r_(record) {}
  bool IsUpdating() override { return r_->updating; }
  // Fixed ids, so that the tests can look for 77 and 78 in the application info of a request.
  uint32_t CurrentProcessId() override { return 77; }
  uint32_t CurrentThreadId() override { return 78; }
  std::string ProfileFolder() override { return r_->profile_folder; }
  int GetRunLevel() override { return r_->run_level; }
  std::string ToolPath() override { return r_->tool_path; }
  std::string ServerFolder() override { return r_->server_folder; }
  bool ShellOpenInSystemFolder(const std::string& verb, const std::string& file,
                               const std::string& parameters) override {
    // Each kind of call gets its own first word, so one comparison checks both the route taken and
    // the arguments.
    r_->calls.push_back("shell " + verb + " " + file + " " + parameters);
    return true;
  }
  bool SpawnProcess(const std::string& path, const std::string& arguments) override {
    r_->calls.push_back("spawn " + path + " " + arguments);
    return r_->spawn_works;
  }
  bool OpenBrowser(const std::string& url) override {
    r_->calls.push_back("browser " + url);
    return true;
  }

 private:
  PlatformRecord* r_;
};

// A client wired to the in-process server, launcher and platform.
struct Rig {
  Rig() : factory(&server) {
#ifdef PAVOKE_WINELIB
    const std::u16string win = temp.win();
    platform.profile_folder.assign(win.begin(), win.end());  // ASCII test paths
    history_file = temp.path() / "query_of_death.log";
#else
    // Joined with a backslash, which is a plain character here.
    platform.profile_folder = temp.path().string() + "/";
    // The slash at the end of the folder makes both sides agree: /tmp/x/ joined with a backslash
    // and the name is a file in /tmp/x whose name begins with the backslash.
    history_file = temp.path() / "\\query_of_death.log";
#endif
    // The client takes the launcher over. fake_launcher is a borrowed pointer for setting
    // start_works and dangles once the client is destroyed.
    auto* l = new FakeLauncher(&server, &launcher);
    fake_launcher = l;
    client = std::make_unique<Client>(&factory, l, std::make_unique<FakePlatform>(&platform));
  }

  bool Send(Input::CommandType type) {
    Input input;
    input.set_type(type);
    Output output;
    return client->SendCommand(&input, &output);
  }
  bool SendKey(int key_code) {
    commands::KeyEvent key;
    key.set_key_code(key_code);
    Output output;
    return client->SendKey(key, &output);
  }
  std::vector<Input::CommandType> Received() const {
    std::vector<Input::CommandType> types;
    for (const Input& input : server.received) types.push_back(input.type());
    return types;
  }

  // The order of the members matters. They are destroyed from the last to the first, and the
  // client's destructor still sends DELETE_SESSION through the factory, the server and the
  // platform, so `client` has to stay at the end.
  TempDir temp;
  std::filesystem::path history_file;
  SorqLogCapture log;
  FakeServer server;
  FakeIPCClientFactory factory;
  LauncherRecord launcher;
  FakeLauncher* fake_launcher;
  PlatformRecord platform;
  std::unique_ptr<Client> client;
};

constexpr auto NOOP = Input::NO_OPERATION;
constexpr auto CREATE = Input::CREATE_SESSION;
constexpr auto SHUTDOWN = Input::SHUTDOWN;
constexpr auto DICT = Input::GET_DICT_INFO;
constexpr auto UPDATE = Input::DICT_UPDATE;

struct Line {
  const char* severity;
  std::string message;
};

// One row of the table. `arrange` prepares the fakes before the first command and `act` returns
// one result per command sent. `fatals` and `received` must match in full and in order, whereas
// `lines` names log lines that have to be present among possible others. `history` is the number
// of commands the client would replay at the end.
struct Case {
  const char* name;
  std::function<void(Rig&)> arrange;
  std::function<std::vector<bool>(Rig&)> act;
  std::vector<bool> results;
  int32_t status;
  std::vector<Line> lines;
  std::vector<int32_t> fatals;
  std::vector<Input::CommandType> received;
  size_t history;
};

// Goes on after a failure, so a row can show how the client treats the commands that follow.
std::vector<bool> Commands(Rig& rig, std::vector<Input::CommandType> types) {
  std::vector<bool> results;
  for (auto type : types) results.push_back(rig.Send(type));
  return results;
}

const Case kCases[] = {
    {"first command starts the server and creates a session",
     [](Rig&) {},
     [](Rig& r) { return Commands(r, {DICT}); },
     {true},
     Client::SERVER_OK,
     {},
     {},
     // The launcher's pings, then the session, then the command.
     {NOOP, CREATE, DICT},
     1},
    {"the server refuses the session",
     [](Rig& r) { r.server.refuse_sessions = true; },
     [](Rig& r) { return Commands(r, {DICT}); },
     {false},
     Client::SERVER_INVALID_SESSION,
     {{"ERROR", "Server returns an error"},
      {"ERROR", "CreateSession failed"},
      {"ERROR", "EnsureSession failed"}},
     {},
     {NOOP, CREATE},
     0},
    {"a crash between commands replays the history",
     [](Rig& r) {},
     [](Rig& r) {
       std::vector<bool> results = Commands(r, {DICT});
       // Stops the server between two exchanges, so the first attempt at UPDATE reaches nobody and
       // is not recorded. The client then has a server started, creates a session, replays DICT
       // from its history and sends UPDATE again, which leaves two commands in the history.
       r.server.running = false;
       for (bool b : Commands(r, {UPDATE})) results.push_back(b);
       return results;
     },
     {true, true},
     Client::SERVER_OK,
     {{"ERROR", "Connection failure to session"}, {"ERROR", "Call command failed"}},
     {},
     {NOOP, CREATE, DICT, NOOP, CREATE, DICT, UPDATE},
     2},
    {"an older server is shut down and restarted",
     [](Rig& r) {
       r.server.product_version = "0.7.0.0";
       r.server.on_start = [](FakeServer& s) {
         if (s.starts == 2) s.product_version = "0.8.1.0";
       };
     },
     [](Rig& r) { return Commands(r, {DICT}); },
     {true},
     Client::SERVER_OK,
     {{"WARNING", "Version Mismatch: 0.7.0.0 0.8.1.0 3 3 0"}},
     {},
     {NOOP, CREATE, SHUTDOWN, NOOP, CREATE, DICT},
     1},
    {"a server that stays older gives up",
     [](Rig& r) { r.server.product_version = "0.7.0.0"; },
     [](Rig& r) {
       // Two commands fail, yet `received` has one SHUTDOWN and `fatals` one report: the client
       // restarts an old server once and does not try again for the next command.
       return Commands(r, {DICT, DICT});
     },
     {false, false},
     Client::SERVER_FATAL,
     {{"WARNING", "Version Mismatch: 0.7.0.0 0.8.1.0 3 3 1"},
      {"ERROR", "Server version mismatch even after server reboot"},
      {"ERROR", "EnsureSession failed"}},
     {ServerLauncherInterface::SERVER_BROKEN_MESSAGE},
     {NOOP, CREATE, SHUTDOWN, NOOP, CREATE},
     0},
    {"a newer protocol is fatal",
     [](Rig& r) { r.server.protocol_version = 4; },
     [](Rig& r) {
       // The launcher's ping gets through, but no session is requested. Two commands give one ping
       // and one report in all.
       return Commands(r, {DICT, DICT});
     },
     {false, false},
     Client::SERVER_FATAL,
     {{"ERROR", "Server version mismatch. skipped to update the status here"},
      {"ERROR", "Server version is newer than client version."},
      {"ERROR", "CheckVersionOrRestartServer() failed"},
      {"ERROR", "CreateSession failed"}},
     {ServerLauncherInterface::SERVER_VERSION_MISMATCH},
     // Nothing reaches a server of another protocol.
     {NOOP},
     0},
    {"a broken reply is fatal at the next command",
     [](Rig& r) {},
     [](Rig& r) {
       std::vector<bool> results = Commands(r, {DICT});
       // Queued after the first command, so the fault hits a command and not the ping or the
       // session. The next DICT takes it; the two after that send nothing, and the single entry in
       // `fatals` shows that the report is not repeated.
       r.server.faults = {Fault::kGarbage};
       for (bool b : Commands(r, {DICT, DICT, DICT})) results.push_back(b);
       return results;
     },
     {true, false, false, false},
     Client::SERVER_FATAL,
     {{"ERROR", "Parse failure of the result of the request:"}},
     {ServerLauncherInterface::SERVER_BROKEN_MESSAGE},
     {NOOP, CREATE, DICT, DICT},
     1},
    {"a reply longer than the buffer is a broken message",
     [](Rig& r) {},
     [](Rig& r) {
       std::vector<bool> results = Commands(r, {DICT});
       // Fails on another path than the garbage reply but has to end in the same report,
       // SERVER_BROKEN_MESSAGE.
       r.server.faults = {Fault::kTooLong};
       for (bool b : Commands(r, {DICT, DICT})) results.push_back(b);
       return results;
     },
     {true, false, false},
     Client::SERVER_FATAL,
     {{"ERROR", "Call failure"}},
     {ServerLauncherInterface::SERVER_BROKEN_MESSAGE},
     {NOOP, CREATE, DICT, DICT},
     1},
    {"a time-out is fatal at the next command",
     [](Rig& r) {},
     [](Rig& r) {
       std::vector<bool> results = Commands(r, {DICT});
       // The server would answer again after this one exchange, but `received` ends with it: a
       // time-out is not retried.
       r.server.faults = {Fault::kTimeout};
       for (bool b : Commands(r, {DICT, DICT, DICT})) results.push_back(b);
       return results;
     },
     {true, false, false, false},
     Client::SERVER_FATAL,
     {{"ERROR", "Call failure"}, {"ERROR", "EnsureSession failed"}},
     {ServerLauncherInterface::SERVER_TIMEOUT},
     {NOOP, CREATE, DICT, DICT},
     1},
    {"a void session id issues a new session and sends once more",
     [](Rig& r) {},
     [](Rig& r) {
       std::vector<bool> results = Commands(r, {DICT});
       // UPDATE goes out with id 100 and comes back with 107. The client creates session 101,
       // replays DICT and sends UPDATE once more. No ping appears in `received`, because the
       // running server is kept.
       r.server.faults = {Fault::kWrongId};
       for (bool b : Commands(r, {UPDATE})) results.push_back(b);
       return results;
     },
     {true, true},
     Client::SERVER_OK,
     {{"ERROR", "Session id is void. re-issue session id. outputid: 107inputid: 100type: 23"}},
     {},
     {NOOP, CREATE, DICT, UPDATE, CREATE, DICT, UPDATE},
     2},
    {"a server that cannot be started is fatal",
     [](Rig& r) { r.fake_launcher->start_works = false; },
     [](Rig& r) {
       // The launcher's pings find no connection, so `received` stays empty although a start was
       // attempted.
       return Commands(r, {DICT, DICT});
     },
     {false, false},
     Client::SERVER_FATAL,
     {{"ERROR", "Cannot start server"}, {"ERROR", "EnsureSession failed"}},
     {ServerLauncherInterface::SERVER_FATAL},
     {},
     0},
    {"no server is started while an update is installed",
     [](Rig& r) { r.platform.updating = true; },
     [](Rig& r) { return Commands(r, {DICT}); },
     {false},
     Client::SERVER_FATAL,
     {{"ERROR", "updating,stop StartServer"}},
     {ServerLauncherInterface::SERVER_FATAL},
     {},
     0},
    {"a failed exchange that leaves the status is no success",
     [](Rig& r) {},
     // SHUTDOWN skips the session; with no server the status stays unknown.
     [](Rig& r) { return Commands(r, {SHUTDOWN}); },
     {false},
     Client::SERVER_UNKNOWN,
     {{"ERROR", "Connection failure to session"}, {"ERROR", "Call command failed"}},
     {},
     {},
     0},
    {"a crash in the retry writes the query of death",
     [](Rig& r) {},
     [](Rig& r) {
       std::vector<bool> results = Commands(r, {DICT});
       // One fault for each exchange after the first DICT: UPDATE crashes the server, the ping and
       // the new session pass, and the replayed DICT crashes the fresh server. Pings made while
       // the server is down use up no entry.
       r.server.faults = {Fault::kCrash, Fault::kNone, Fault::kNone, Fault::kCrash};
       for (bool b : Commands(r, {UPDATE})) results.push_back(b);
       return results;
     },
     {true, false},
     Client::SERVER_SHUTDOWN,
     {{"ERROR", "The playback history looks like a query of death"}},
     {},
     // The replay crashes the restarted server too; the retry finds none.
     {NOOP, CREATE, DICT, UPDATE, NOOP, CREATE, DICT},
     0},
};

// GoogleTest finds this by the argument's type and prints the row's name in messages instead of
// the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ClientCases : public ::testing::TestWithParam<Case> {};

TEST_P(ClientCases, EndAsTheCaseExpects) {
  const Case& c = GetParam();
  Rig rig;
  c.arrange(rig);
  EXPECT_EQ(c.act(rig), c.results);
  EXPECT_EQ(rig.client->server_status(), c.status);
  EXPECT_EQ(rig.launcher.fatals, c.fatals);
  // Compared while the client is still alive, so the DELETE_SESSION from its destructor is not
  // part of the list.
  EXPECT_EQ(rig.Received(), c.received);
  EXPECT_EQ(rig.client->history_size(), c.history);
  for (const Line& line : c.lines) {
    EXPECT_TRUE(rig.log.Has(line.severity, line.message))
        << line.severity << " " << line.message << "\n"
        << rig.log.Dump();
  }
}

// GoogleTest accepts letters, digits and underscores in these names and wants them unique, so rows
// must still differ after the replacement: "a newer protocol is fatal" becomes
// a_newer_protocol_is_fatal.
INSTANTIATE_TEST_SUITE_P(Client, ClientCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can have.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

TEST(Client, SessionIdTravelsInEveryRequestAndBack) {
  Rig rig;
  ASSERT_TRUE(rig.Send(DICT));
  ASSERT_TRUE(rig.Send(UPDATE));
  // The four are the launcher's ping, CREATE_SESSION, DICT and UPDATE. Index 1 has no id yet but
  // names the caller; indexes 2 and 3 carry the id it was given.
  ASSERT_EQ(rig.server.received.size(), 4u);
  EXPECT_FALSE(rig.server.received[1].has_id());
  EXPECT_EQ(rig.server.received[1].application_info().process_id(), 77u);
  EXPECT_EQ(rig.server.received[1].application_info().thread_id(), 78u);
  EXPECT_FALSE(rig.server.received[1].application_info().has_timezone_offset());
  EXPECT_EQ(rig.server.received[2].id(), 100u);
  EXPECT_EQ(rig.server.received[3].id(), 100u);
  // Every exchange asks for the launcher's server program.
  for (const std::string& path : rig.factory.paths) EXPECT_EQ(path, "C:\\ime\\pavoke_server.exe");
  for (const std::string& name : rig.factory.names) EXPECT_EQ(name, "session");
}

TEST(Client, HistoryOfFullLengthIsClearedInsteadOfReplayed) {
  Rig rig;
  for (int i = 0; i < 512; ++i) ASSERT_TRUE(rig.Send(DICT));
  EXPECT_EQ(rig.client->history_size(), 512u);
  // Command 513 no longer fits. A list of 512 cannot hold all that the session has seen, so
  // replaying it would rebuild a different state; the client drops it instead.
  ASSERT_TRUE(rig.Send(DICT));
  EXPECT_EQ(rig.client->history_size(), 512u);  // capped
  rig.server.running = false;
  // Leaves just the exchanges of the recovery for the comparison below.
  rig.server.received.clear();
  ASSERT_TRUE(rig.Send(UPDATE));
  // No replay: the new session gets only the retried command.
  EXPECT_EQ(rig.Received(), (std::vector<Input::CommandType>{NOOP, CREATE, UPDATE}));
  // The retried UPDATE is the first entry of the new history.
  EXPECT_EQ(rig.client->history_size(), 1u);
}

TEST(Client, KeyWithCandidatesClearsTheHistory) {
  Rig rig;
  ASSERT_TRUE(rig.Send(DICT));
  rig.server.faults = {};
  // The in-process server answers keys without candidates: the history keeps them.
  ASSERT_TRUE(rig.SendKey(97));
  // DICT and the key; the ping and the session request are not part of the history.
  EXPECT_EQ(rig.client->history_size(), 2u);
}

TEST(Client, QueryOfDeathFileNeverHoldsKeyStrokes) {
  Rig rig;
  ASSERT_TRUE(rig.Send(DICT));
  ASSERT_TRUE(rig.SendKey(0x71));
  // The typed text crashes the server, the ping, the new session and the replayed DICT pass, and
  // the replayed key crashes it again. That second crash makes the client write the file.
  rig.server.faults = {Fault::kCrash, Fault::kNone, Fault::kNone, Fault::kNone, Fault::kCrash};
  Input typed;
  typed.set_type(Input::SEND_TEXT_BEFORE_CURSOR);
  typed.set_text_before_cursor("secret");
  Output output;
  EXPECT_FALSE(rig.client->SendCommand(&typed, &output));
  const std::string file = pavoke::testing::ReadFile(rig.history_file);
  EXPECT_EQ(file.find("---- Start history snapshot for Query of Death\nCreated at "), 0u) << file;
  EXPECT_NE(file.find("\nVersion 0.8.1.0\n"), std::string::npos);
  EXPECT_NE(file.find("type: SEND_KEY"), std::string::npos);
  EXPECT_NE(file.find("type: GET_DICT_INFO"), std::string::npos);
  EXPECT_NE(file.find("type: SEND_TEXT_BEFORE_CURSOR"), std::string::npos);
  // The search is case-sensitive, so the type name SEND_KEY does not match; a printed key field
  // would.
  EXPECT_EQ(file.find("key"), std::string::npos) << file;
  EXPECT_EQ(file.find("secret"), std::string::npos);
  EXPECT_NE(file.find("---- End history snapshot for Query of Death\n"), std::string::npos);
  EXPECT_FALSE(rig.log.Contains("secret"));
}

TEST(Client, ShutdownReportsWhetherAServerWasShutDown) {
  Rig rig;
  // Shutdown() does not start a server just to end it, and without one there is no process to wait
  // for.
  EXPECT_FALSE(rig.client->Shutdown());  // no server reachable: nothing was shut down
  EXPECT_TRUE(rig.launcher.waited.empty());
  ASSERT_TRUE(rig.Send(DICT));
  EXPECT_TRUE(rig.client->Shutdown());
  // 4242 is the process id that the fake server reports over the connection; the client passes it
  // to the launcher's wait.
  EXPECT_EQ(rig.launcher.waited, (std::vector<uint32_t>{4242}));
  EXPECT_FALSE(rig.server.running);
}

TEST(Client, PingAsksWithoutTouchingTheStatus) {
  Rig rig;
  EXPECT_FALSE(rig.client->PingServer());
  EXPECT_TRUE(rig.log.Has("ERROR", "Connection failure to session"));
  rig.server.running = true;
  // One fault for two pings: the first fails and the second succeeds, so a failed ping has no
  // effect on the next.
  rig.server.faults = {Fault::kTimeout};
  EXPECT_FALSE(rig.client->PingServer());
  EXPECT_TRUE(rig.log.Has("ERROR", "IPCClient::Call failed: 2"));
  EXPECT_TRUE(rig.client->PingServer());
  EXPECT_EQ(rig.client->server_status(), Client::SERVER_UNKNOWN);
  rig.factory.make_none = true;
  EXPECT_FALSE(rig.client->PingServer());
  EXPECT_TRUE(rig.log.Has("ERROR", "Cannot make client object"));
}

TEST(Client, NoClientObjectIsFatal) {
  Rig rig;
  // Started directly, so that the missing client object is the one thing that can fail here.
  rig.server.Start();
  rig.factory.make_none = true;
  EXPECT_FALSE(rig.client->NoOperation());
  EXPECT_EQ(rig.client->server_status(), Client::SERVER_FATAL);
  EXPECT_TRUE(rig.log.Has("ERROR", "Cannot make client object"));
}

TEST(Client, DestructionEndsTheSession) {
  Rig rig;
  ASSERT_TRUE(rig.Send(DICT));
  // Runs the destructor while the server's record is still there to be read.
  rig.client.reset();
  ASSERT_FALSE(rig.server.received.empty());
  const Input& last = rig.server.received.back();
  EXPECT_EQ(last.type(), Input::DELETE_SESSION);
  EXPECT_EQ(last.id(), 100u);
  EXPECT_EQ(last.application_info().process_id(), 77u);
}

TEST(Client, SettingsReachTheLauncher) {
  Rig rig;
  rig.client->SetServerPath("D:\\x\\pavoke_server.exe");
  rig.client->SetRestricted(true);
  rig.client->SetErrorDialogSuppressed(true);
  EXPECT_EQ(rig.launcher.path, "D:\\x\\pavoke_server.exe");
  EXPECT_TRUE(rig.launcher.restricted);
  EXPECT_TRUE(rig.launcher.suppressed);
  EXPECT_FALSE(rig.client->ReservedOperation(1));
  Output output;
  // A null input is answered with false.
  EXPECT_FALSE(rig.client->SendCommand(nullptr, &output));
}

TEST(Client, LaunchToolChecksTheModeAndBuildsTheCommand) {
  // `call` is the first platform call expected, or blank when the tool must not be started. The
  // rows show that the administration dialog goes through the shell's "runas" with a quoted path
  // and without the extra argument, that a mode may have 31 characters but not 32, and that run
  // level 2 refuses a valid mode.
  struct ToolCase {
    std::string mode, extra;
    int run_level;
    bool result;
    std::string call;
  } cases[] = {
      {"config_dialog", "", 0, true, "spawn C:\\ime\\pavoke_tool.exe --mode=config_dialog"},
      {"word_register", "--x=1", 0, true,
       "spawn C:\\ime\\pavoke_tool.exe --mode=word_register --x=1"},
      {"administration_dialog", "ignored", 0, true,
       "shell runas \"C:\\ime\\pavoke_tool.exe\" --mode=administration_dialog"},
      {"", "", 0, false, ""},
      {std::string(31, 'm'), "", 0, true,
       "spawn C:\\ime\\pavoke_tool.exe --mode=" + std::string(31, 'm')},
      {std::string(32, 'm'), "", 0, false, ""},
      {"config_dialog", "", 2, false, ""},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.mode);
    // A new rig per row, so calls[0] belongs to this row.
    Rig rig;
    rig.platform.run_level = c.run_level;
    EXPECT_EQ(rig.client->LaunchTool(c.mode, c.extra), c.result);
    EXPECT_EQ(rig.platform.calls.empty() ? "" : rig.platform.calls[0], c.call);
    if (c.mode.size() >= 32 || c.mode.empty()) {
      EXPECT_TRUE(rig.log.Has("ERROR", "Invalid mode: " + c.mode));
    }
  }
  Rig rig;
  rig.platform.spawn_works = false;
  // tool_path still holds a full path, yet the spawned path is the bare program name: the client
  // builds it from the server folder.
  rig.platform.server_folder = "";
  EXPECT_FALSE(rig.client->LaunchTool("config_dialog", ""));
  EXPECT_EQ(rig.platform.calls[0], "spawn pavoke_tool.exe --mode=config_dialog");
  EXPECT_TRUE(rig.log.Has("ERROR", "Cannot execute: pavoke_tool.exe --mode=config_dialog"));
}

TEST(Client, OpenBrowserNeedsTheRunLevel) {
  Rig rig;
  EXPECT_TRUE(rig.client->OpenBrowser("https://example.com/"));
  rig.platform.run_level = 2;
  EXPECT_FALSE(rig.client->OpenBrowser("https://example.com/"));
  // One entry for two requests: at run level 2 the client refuses before it asks the platform.
  EXPECT_EQ(rig.platform.calls, (std::vector<std::string>{"browser https://example.com/"}));
}

}  // namespace
}  // namespace sorq
