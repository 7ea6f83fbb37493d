// The converter-server stand-in as the program meets it: copied into a folder of the test's
// own with its switches, that folder recorded as the install path the event hub reads, and
// the requests it journalled read back as the Input messages the window sent.
#pragma once

// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

#include <google/protobuf/text_format.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/install_path.h"
#include "app/event/event_center.h"
#include "ime/base/util.h"
#include "ime/client/client.h"
#include "ime/ipc/ipc_client.h"
#include "platform/win32.h"
#include "testing/test_support.h"

namespace pavoke::app::windowstest {

class ServerStandIn {
 public:
  explicit ServerStandIn(const std::string& switches) {
    std::filesystem::copy_file(PAVOKE_SERVER_MODULE, server_);
    testing::WriteFile(dir_.path() / "pavoke_server.switches", switches);
    const std::u16string folder = testing::WinPath(dir_.path());
    RegSetKeyValueW(HKEY_CURRENT_USER, kPavokeRegistryKey, kInstallPathValue, REG_SZ,
                    folder.c_str(), DWORD((folder.size() + 1) * sizeof(char16_t)));
    // The hub gives its client the server's path from the install path.
    EventCenter::getInstance()->init();
  }
  ~ServerStandIn() {
    std::string path;
    sorq::Util::WideToUtf8(testing::WinPath(server_).c_str(), &path);
    sorq::TerminateServer(sorq::kServerIPCName, path);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPavokeRegistryKey, kInstallPathValue);
  }

  // Every request journalled so far, in order.
  std::vector<sorq::commands::Input> Requests() const {
    std::vector<sorq::commands::Input> requests;
    const auto journal = dir_.path() / "pavoke_server.journal";
    if (!std::filesystem::exists(journal)) return requests;
    std::istringstream lines(testing::ReadFile(journal));
    std::string line;
    constexpr std::string_view kRequest = "request ";
    while (std::getline(lines, line)) {
      if (line.rfind(kRequest, 0) != 0) continue;
      sorq::commands::Input input;
      google::protobuf::TextFormat::ParseFromString(line.substr(kRequest.size()), &input);
      requests.push_back(input);
    }
    return requests;
  }
  // The requests of one command type.
  std::vector<sorq::commands::Input> Requests(sorq::commands::Input::CommandType type) const {
    std::vector<sorq::commands::Input> of;
    for (const auto& input : Requests()) {
      if (input.type() == type) of.push_back(input);
    }
    return of;
  }

 private:
  testing::TempDir dir_;
  std::filesystem::path server_ = dir_.path() / "pavoke_server.exe";
};

}  // namespace pavoke::app::windowstest
