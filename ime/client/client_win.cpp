/*
 * Supplies what the client uses on Windows when it is built without arguments: the process-wide
 * pipe factory, a launcher for the installed server path, and the system's answers to
 * ClientPlatform. The adapter keeps no state; its methods forward to the base helpers or to Win32.
 */
#include "ime/base/file_util.h"
#include "ime/base/process.h"
#include "ime/base/product_paths.h"
#include "ime/base/run_level.h"
#include "ime/base/system_util.h"
#include "ime/base/util.h"
#include "ime/base/win_util.h"
#include "ime/client/client.h"
#include "ime/client/ipc_client_factory.h"
#include "ime/client/server_launcher.h"
#include "platform/win32.h"

namespace sorq {
namespace {

class SystemClientPlatform : public ClientPlatform {
 public:
  // The qualified name reaches the free function; a bare IsUpdating() would call this method again
  // without end.
  bool IsUpdating() override { return pavoke::ime::IsUpdating(); }
  uint32_t CurrentProcessId() override { return GetCurrentProcessId(); }
  uint32_t CurrentThreadId() override { return GetCurrentThreadId(); }
  std::string ProfileFolder() override { return SystemUtil::GetProfileFolder(); }
  int GetRunLevel() override { return RunLevel::GetRunLevel(); }
  std::string ToolPath() override { return SystemUtil::GetToolPath(); }
  std::string ServerFolder() override { return SystemUtil::GetServerFolder(); }
  bool ShellOpenInSystemFolder(const std::string& verb, const std::string& file,
                               const std::string& parameters) override {
    // The shell takes wide strings, so the UTF-8 arguments are converted here and the locals hold
    // the buffers during the call.
    const std::u16string wide_verb = Util::Utf8ToWide(verb);
    const std::u16string wide_file = Util::Utf8ToWide(file);
    const std::u16string wide_parameters = Util::Utf8ToWide(parameters);
    return WinUtil::ShellOpenInSystemFolder(wide_verb.c_str(), wide_file.c_str(),
                                            wide_parameters.c_str());
  }
  bool SpawnProcess(const std::string& path, const std::string& arguments) override {
    return Process::SpawnProcess(path, arguments);
  }
  bool OpenBrowser(const std::string& url) override { return Process::OpenBrowser(url); }
};

}  // namespace

std::unique_ptr<ClientPlatform> NewSystemClientPlatform() {
  return std::make_unique<SystemClientPlatform>();
}

// Delegates to the constructor that tests call with their own parts. The launcher passes to the
// client, while the factory stays shared by the process.
Client::Client()
    : Client(IPCClientFactory::GetIPCClientFactory(),
             new ServerLauncher(SystemUtil::GetServerPath()), NewSystemClientPlatform()) {}

}  // namespace sorq
