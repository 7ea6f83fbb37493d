/*
 * Drives the client, its launcher and its factories against a test server that runs as a separate
 * process. A Road makes a client and gives it the server's path; the first command sent makes the
 * client start the server, ping it and open a session before the command itself goes out. The
 * server reads its switches from a file beside its executable and writes what it sees to a journal
 * there, which the tests search along with the captured log. The servers share the pipe name
 * kServerIPCName, so one left running would answer the next test; Road's destructor ends it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ime/base/util.h"
#include "ime/client/client.h"
#include "ime/client/client_factory.h"
#include "ime/client/ipc_client_factory.h"
#include "ime/client/server_launcher.h"
#include "ime/ipc/ipc_client.h"
#include "platform/win32.h"
#include "testing/sorq_log_capture.h"
#include "testing/test_support.h"

namespace sorq {
namespace {

using commands::Input;
using commands::Output;
using pavoke::testing::SorqLogCapture;
using pavoke::testing::TempDir;

std::string Utf8(const std::filesystem::path& path) {
  std::string out;
  Util::WideToUtf8(pavoke::testing::WinPath(path).c_str(), &out);
  return out;
}

// A process handle becomes signalled when the process ends, so a wait of 0 ms that times out means
// it still runs. An id that cannot be opened counts as not running.
bool ProcessRuns(uint32_t pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return false;
  const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return runs;
}

// A client made as the event hub makes it, for the stand-in at `server`. No server is left
// running afterwards.
class Road {
 public:
  explicit Road(const std::filesystem::path& server)
      : server_(server), journal_(server.parent_path() / "pavoke_server.journal") {
    // The installed server's folder outlives the test, and the journal checks expect the text of
    // this run at position 0. The removal has to come before the first command, which starts the
    // server; a missing file is no error.
    std::filesystem::remove(journal_);
    client_.reset(DefaultClientFactory::GetDefaultClientFactory()->NewClient());
    client_->SetServerPath(Utf8(server));
  }
  ~Road() {
    // The client goes first, so that no client is left that could start the server again after it
    // was ended. TerminateServer also succeeds when no server is running.
    client_.reset();
    TerminateServer(kServerIPCName, Utf8(server_));
  }
  ClientInterface& client() { return *client_; }
  // Returns the whole text as it is now, or "" while no server has written one. A copy taken
  // earlier does not show later commands.
  std::string Journal() const {
    return std::filesystem::exists(journal_) ? pavoke::testing::ReadFile(journal_) : "";
  }
  // Callers that only need to know whether the command succeeded may leave out `output`; the reply
  // then goes to a local that is dropped.
  bool Send(Input::CommandType type, Output* output = nullptr) {
    Input input;
    input.set_type(type);
    Output scratch;
    return client_->SendCommand(&input, output ? output : &scratch);
  }

 private:
  std::filesystem::path server_;
  std::filesystem::path journal_;
  std::unique_ptr<ClientInterface> client_;
};

// The installed stand-in copied into the test's folder, with its switches beside it.
std::filesystem::path ServerCopy(const TempDir& dir, const std::string& switches) {
  // The copy gives each test its own switches and journal, apart from the installed server's.
  // copy_file fails on an existing target, so this can be called once per TempDir.
  const std::filesystem::path copy = dir.path() / "pavoke_server.exe";
  std::filesystem::copy_file(pavoke::testing::InstallBin() / "pavoke_server.exe", copy);
  pavoke::testing::WriteFile(dir.path() / "pavoke_server.switches", switches);
  return copy;
}

TEST(ClientRoad, InstalledServerIsStartedAskedUpdatedAndShutDown) {
  SorqLogCapture log(1);
  Road road(pavoke::testing::InstallBin() / "pavoke_server.exe");

  Input ask;
  ask.set_type(Input::GET_DICT_INFO);
  ask.set_update_type(commands::UpdateTypeGeneral);
  Output info;
  ASSERT_TRUE(road.client().SendCommand(&ask, &info)) << log.Dump();
  // The launcher waited for the ready event, unless the first ping already found the server.
  EXPECT_TRUE(log.Has("VERBOSE", "Pavoke is launched successfully within 20000 msec") ||
              log.Has("VERBOSE", "Another process has launched the server"))
      << log.Dump();
  ASSERT_EQ(info.dict_list_size(), 2);
  EXPECT_EQ(info.dict_list(0).name(), "pavoke_base");
  EXPECT_EQ(info.dict_list(0).version(), 3);
  EXPECT_EQ(info.dict_list(1).id(), 202);
  EXPECT_EQ(info.engine_version(), "1.0.0");

  Input update;
  update.set_type(Input::DICT_UPDATE);
  update.set_update_type(commands::UpdateTypeGeneral);
  commands::DictItem* item = update.add_dict_list();
  item->set_name("pavoke_hot");
  item->set_version(6);
  item->set_id(202);
  Output done;
  ASSERT_TRUE(road.client().SendCommand(&update, &done));
  // Asks again with the same input: the entry with id 202 now has version 6, so the server applied
  // the update and kept it between commands.
  ASSERT_TRUE(road.client().SendCommand(&ask, &info));
  EXPECT_EQ(info.dict_list(1).version(), 6);

  const std::string journal = road.Journal();
  // An unrestricted start leaves nothing after the space; a restricted one reads "start
  // --restricted".
  EXPECT_EQ(journal.find("start \n"), 0u) << journal;  // not restricted
  EXPECT_NE(journal.find("request type: CREATE_SESSION"), std::string::npos);
  EXPECT_NE(journal.find("request type: DICT_UPDATE id: "), std::string::npos);
  EXPECT_NE(journal.find("name: \"pavoke_hot\" version: 6 id: 202"), std::string::npos) << journal;

  EXPECT_TRUE(road.client().Shutdown());
  // Reads the file again, because `journal` was taken before the shutdown.
  EXPECT_NE(road.Journal().find("exit shutdown\n"), std::string::npos) << road.Journal();
}

TEST(ClientRoad, ServerThatExitsMidWayIsRestartedAndTheHistoryReplayed) {
  TempDir dir;
  // Ping, session, the first command; the second ends the process (once).
  Road road(ServerCopy(dir, "exit_after=4\n"));
  SorqLogCapture log;
  ASSERT_TRUE(road.Send(Input::GET_DICT_INFO)) << log.Dump();
  // This is the fourth request, which ends the first server. The command still succeeds, because
  // the client starts a new server, replays GET_DICT_INFO and sends GET_ALL_CONFIG again.
  EXPECT_TRUE(road.Send(Input::GET_ALL_CONFIG)) << log.Dump();
  EXPECT_TRUE(log.Has("ERROR", "Call failure")) << log.Dump();
  const std::string journal = road.Journal();
  EXPECT_NE(journal.find("exit mid-way\nstart \n"), std::string::npos) << journal;
  // The new server saw the replayed command before the retried one.
  const size_t restart = journal.find("exit mid-way");
  // Each search starts where the one before it matched, so that requests to the first server do
  // not count and the order is checked too. If the exit line is missing, `restart` is npos and
  // this search fails as well.
  const size_t replay = journal.find("request type: GET_DICT_INFO", restart);
  EXPECT_NE(replay, std::string::npos) << journal;
  EXPECT_NE(journal.find("request type: GET_ALL_CONFIG", replay), std::string::npos) << journal;
}

TEST(ClientRoad, SwitchedServersEndInTheirFatalType) {
  struct Case {
    const char* name;
    const char* switches;
    int32_t status_after_first;
    const char* line;
  } cases[] = {
      // Ping, session, then the command waits too long.
      {"slow", "slow_ms=1500\nslow_from=3\n", Client::SERVER_TIMEOUT, "Timeout: 500"},
      {"garbage", "garbage=1\n", Client::SERVER_FATAL, "CreateSession failed"},
      {"newer protocol", "protocol_version=4\n", Client::SERVER_FATAL,
       "Server version is newer than client version."},
      {"sessions refused", "refuse_sessions=1\n", Client::SERVER_INVALID_SESSION,
       "Server returns an error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SorqLogCapture log;
    auto client = std::make_unique<Road>(ServerCopy(dir, c.switches));
    // The status is read from the concrete Client, while the commands go through the interface
    // that Road holds.
    auto* concrete = dynamic_cast<Client*>(&client->client());
    ASSERT_NE(concrete, nullptr);
    EXPECT_FALSE(client->Send(Input::GET_ALL_CONFIG));
    EXPECT_EQ(concrete->server_status(), c.status_after_first) << log.Dump();
    EXPECT_TRUE(log.Contains(c.line)) << log.Dump();
    // A time-out turns into SERVER_FATAL at the second command. A refused session is left out
    // here, as its status is not one of the fatal ones.
    if (c.status_after_first != Client::SERVER_INVALID_SESSION) {
      // Fatal from now on, without asking any server again.
      EXPECT_FALSE(client->Send(Input::GET_ALL_CONFIG));
      EXPECT_EQ(concrete->server_status(), Client::SERVER_FATAL);
      EXPECT_TRUE(log.Contains("OnFatal is called: ")) << log.Dump();
    }
    // Ends this case's server, so that the next case starts one with its own switches on the same
    // pipe name.
    client.reset();
  }
}

TEST(ClientRoad, ServerThatEndsAtOnceIsNotWaitedFor) {
  TempDir dir;
  Road road(ServerCopy(dir, "exit_at_start=1\n"));
  SorqLogCapture log;
  EXPECT_FALSE(road.Send(Input::GET_DICT_INFO));
  // The launcher saw the process end and reported that, instead of waiting for a ready event that
  // could not come.
  EXPECT_TRUE(log.Has("ERROR", "Sorq server is terminated")) << log.Dump();
  EXPECT_TRUE(log.Has("ERROR", "Cannot start server"));
  EXPECT_TRUE(log.Has("ERROR", "OnFatal is called: 4"));
  // No tool is installed here: the dialog cannot be shown, and says so.
  EXPECT_TRUE(log.Has("ERROR", "cannot launch pavoke_tool.exe"));
}

TEST(ClientRoad, InAJobWithoutBreakawayTheServerIsRestricted) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  // All limits stay zero, so neither breakaway flag is set and a child process cannot leave the
  // job.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  ASSERT_TRUE(
      SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits)));
  // A process cannot leave a job again, so servers started later by this process would be
  // restricted too. A test that expects an unrestricted start must not run after this one in the
  // same process.
  ASSERT_TRUE(AssignProcessToJobObject(job, GetCurrentProcess()));
  TempDir dir;
  Road road(ServerCopy(dir, ""));
  SorqLogCapture log;
  ASSERT_TRUE(road.Send(Input::NO_OPERATION)) << log.Dump();
  EXPECT_TRUE(log.Has("WARNING", "Parent process is in job. start with restricted mode"));
  EXPECT_EQ(road.Journal().find("start --restricted\n"), 0u) << road.Journal();
}

TEST(ServerLauncher, ForceTerminateEndsTheRunningServerOnly) {
  TempDir dir;
  const std::filesystem::path server = ServerCopy(dir, "");
  Road road(server);
  ASSERT_TRUE(road.Send(Input::NO_OPERATION));
  uint32_t pid = 0;
  {
    // The probe only learns the server's process id and sends no request. The block closes its
    // connection before the launchers below turn to the same pipe.
    IPCClient probe(kServerIPCName, Utf8(server));
    ASSERT_TRUE(probe.Connected());
    pid = probe.GetPipeServerProcessId();
  }
  ASSERT_TRUE(ProcessRuns(pid));

  // A launcher for another path must report failure and leave the running server alone.
  ServerLauncher stranger(Utf8(dir.path() / "elsewhere.exe"));
  EXPECT_FALSE(stranger.ForceTerminateProcess(kServerIPCName));
  EXPECT_TRUE(ProcessRuns(pid));
  ServerLauncher launcher(Utf8(server));
  EXPECT_TRUE(launcher.ForceTerminateProcess(kServerIPCName));
  // Ending a process takes effect after the call returns, so the id is checked only once the exit
  // has been waited for.
  EXPECT_TRUE(launcher.WaitForServerExit(pid));
  EXPECT_FALSE(ProcessRuns(pid));
}

TEST(ServerLauncher, OnFatalNamesTheTypeAndStartsTheTool) {
  ServerLauncher launcher("");
  {
    // Each block captures its own log, so that the checks for absent text are not upset by lines
    // from the block before.
    SorqLogCapture log;
    launcher.OnFatal(ServerLauncherInterface::SERVER_SHUTDOWN);
    EXPECT_TRUE(log.Has("ERROR", "OnFatal is called: 3"));
    EXPECT_TRUE(log.Has("ERROR", "cannot launch pavoke_tool.exe"));
  }
  {
    SorqLogCapture log;
    launcher.OnFatal(7);
    EXPECT_TRUE(log.Has("ERROR", "Unknown error: 7"));
    // The failed launch line is the sign that the tool was tried. An unknown type is logged
    // without trying it.
    EXPECT_FALSE(log.Contains("cannot launch"));
  }
  {
    SorqLogCapture log;
    // The setting stays with the launcher, so this block comes last. The type is still logged, but
    // the tool is not tried.
    launcher.SetErrorDialogSuppressed(true);
    launcher.OnFatal(ServerLauncherInterface::SERVER_TIMEOUT);
    EXPECT_TRUE(log.Has("ERROR", "OnFatal is called: 0"));
    EXPECT_FALSE(log.Contains("cannot launch"));
  }
}

TEST(ServerLauncher, ServerPathIsNeededOnlyWhenNoServerAnswers) {
  SorqLogCapture log;
  auto client = std::unique_ptr<ClientInterface>(
      DefaultClientFactory::GetDefaultClientFactory()->NewClient());
  ServerLauncher launcher("");
  // With no server at the pipe the launcher has to start one and finds no path to start. A server
  // left over from an earlier test would change this result.
  EXPECT_FALSE(launcher.StartServer(client.get()));
  EXPECT_TRUE(log.Has("ERROR", "Server path is empty"));
}

TEST(ClientFactory, ClientsShareTheProcessWideIPCClientFactory) {
  EXPECT_EQ(IPCClientFactory::GetIPCClientFactory(), IPCClientFactory::GetIPCClientFactory());
  EXPECT_EQ(DefaultClientFactory::GetDefaultClientFactory(),
            DefaultClientFactory::GetDefaultClientFactory());
  SorqLogCapture log;
  std::unique_ptr<IPCClientInterface> ipc(
      IPCClientFactory::GetIPCClientFactory()->NewClient(kServerIPCName));
  // The client comes from the shared factory and finds nobody at the pipe, which again relies on
  // earlier tests having ended their servers.
  EXPECT_FALSE(ipc->Connected());
  EXPECT_EQ(ipc->GetLastCallError(), IPC_NO_CONNECTION);
}

}  // namespace
}  // namespace sorq
