/*
 * Brings up the converter server and confirms it by pinging through the caller's client.
 * StartServer launches the program in a low-integrity sandbox, waits for its ready event or its
 * exit, then pings again; a server that another process started meanwhile counts as success too.
 * The calling thread is blocked all the while. OnFatal turns an error type into the tool's dialog.
 */
#include "ime/client/server_launcher.h"

#include <utility>

#include "ime/base/logging.h"
#include "ime/base/process.h"
#include "ime/base/sandbox_launch.h"
#include "ime/client/client_interface.h"
#include "ime/ipc/ipc_client.h"
#include "ime/ipc/named_event.h"
#include "platform/win32.h"

namespace sorq {
namespace {

constexpr int kPingRetries = 20;
constexpr DWORD kPingIntervalMs = 1000;

// In a job that does not let its processes break away, a new job cannot be made for the
// server.
bool InJobWithoutBreakaway() {
  // Under Wine, QueryInformationJobObject of the caller's job succeeds without filling the
  // record when there is no job; ask first whether there is one.
  BOOL in_job = FALSE;
  // A failed query counts as "no job", so the launch then goes on with a job of its own.
  if (!IsProcessInJob(GetCurrentProcess(), nullptr, &in_job) || !in_job) return false;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info = {};
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &info, sizeof(info),
                                 nullptr)) {
    return false;
  }
  const DWORD flags = info.BasicLimitInformation.LimitFlags;
  // One of the two flags is enough to let a child leave the job.
  return (flags & (JOB_OBJECT_LIMIT_BREAKAWAY_OK | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK)) == 0;
}

}  // namespace

ServerLauncher::ServerLauncher(std::string server_path) : server_path_(std::move(server_path)) {}

bool ServerLauncher::StartServer(ClientInterface* client) {
  // PingServer leaves the client's state alone, so it can be used here in the middle of the
  // client's own command.
  if (client->PingServer()) return true;
  if (server_path_.empty()) {
    LOG(ERROR) << "Server path is empty";
    return false;
  }

  const bool in_job = InJobWithoutBreakaway();
  std::string argument;
  if (in_job || restricted_) {
    LOG(WARNING) << "Parent process is in job. start with restricted mode";
    argument = "--restricted";
  }

  // Made before the launch, so that a server that is ready quickly does not signal before anyone
  // listens.
  NamedEventListener listener;
  WinSandbox::SandboxedLaunchSettings settings;
  settings.primary_token_level = WinSandbox::USER_NON_ADMIN;
  settings.impersonation_token_level = WinSandbox::USER_RESTRICTED_SAME_ACCESS;
  settings.integrity_level = WinSandbox::INTEGRITY_LEVEL_LOW;
  settings.creation_flags = CREATE_DEFAULT_ERROR_MODE | CREATE_NO_WINDOW;
  settings.use_job = !in_job;
  settings.allow_ui = false;
  settings.start_in_system_folder = true;
  uint32_t process_id = 0;
  if (!WinSandbox::LaunchInSandbox(server_path_, argument, settings, &process_id)) {
    LOG(ERROR) << "Can't start process: " << GetLastError();
    return false;
  }

  // Skips the wait when a server already answers, whichever process started it.
  if (client->PingServer()) {
    VLOG(1) << "Another process has launched the server";
    return true;
  }

  if (listener.IsAvailable()) {
    switch (listener.WaitForEventOrExit(process_id)) {
      case NamedEventListener::kTimeout:
        LOG(WARNING) << "seems that Pavoke is not ready within 20000 msec";
        break;
      case NamedEventListener::kEventSignaled:
        VLOG(1) << "Pavoke is launched successfully within 20000 msec";
        break;
      case NamedEventListener::kProcessEnded:
        LOG(ERROR) << "Sorq server is terminated";
        // Another client may have started a server meanwhile.
        return client->PingServer();
    }
  } else {
    LOG(ERROR) << "cannot make NamedEventListener ";
    Sleep(kPingIntervalMs);
  }

  // Reached after the event, after its time-out and without a listener, so a slow server is not
  // given up at once: 20 failed pings add 20 x 1000 ms of sleep.
  for (int i = 0; i < kPingRetries; ++i) {
    if (client->PingServer()) return true;
    Sleep(kPingIntervalMs);
  }
  LOG(ERROR) << "Pavoke cannot be launched";
  return false;
}

bool ServerLauncher::ForceTerminateProcess(const std::string& name) {
  return TerminateServer(name, server_path_);
}

bool ServerLauncher::WaitForServerExit(uint32_t process_id) {
  return Process::WaitProcess(process_id);
}

void ServerLauncher::OnFatal(int32_t type) {
  LOG(ERROR) << "OnFatal is called: " << type;
  const char* text = ServerErrorTypeText(type);
  if (text == nullptr) {
    LOG(ERROR) << "Unknown error: " << type;
    return;
  }
  if (!suppress_error_dialog_) Process::ShowErrorDialogTool(text);
}

}  // namespace sorq
