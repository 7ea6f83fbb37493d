/*
 * Checks that a status switch reaches the converter client first and then the renderer window, and
 * that a refresh reaches the renderer alone. The client here records the commands and the peer
 * window records the renderer messages, so both ends can be compared. The renderer is known only
 * after it has introduced itself to the hub through WM_COPYDATA, so the hub window must exist
 * before that step.
 */
#include <gtest/gtest.h>

#include "ime/client/client_interface.h"

#include <vector>

#include "app/event/event_center.h"
#include "app/hub/renderer_switch.h"
#include "app/hub/util_window.h"
#include "app/hub/tests/program_package.h"
#include "app/hub/tests/renderer_peer.h"
#include "platform/win32.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace pavoke::app {
namespace {

// Records the commands; every other operation is unused here.
class RecordingClient : public sorq::ClientInterface {
 public:
  void SetIPCClientFactory(sorq::IPCClientFactoryInterface*) override {}
  void SetServerLauncher(sorq::ServerLauncherInterface*) override {}
  bool IsRunLevelAllowed() override { return true; }
  bool EnsureConnection() override { return true; }
  bool EnsureSession() override { return true; }
  bool CheckVersionOrRestartServer() override { return true; }
  bool SendKey(const sorq::commands::KeyEvent&, sorq::commands::Output*) override { return false; }
  bool TrySendKey(const sorq::commands::KeyEvent&, sorq::commands::Output*) override {
    return false;
  }
  bool SendCommand(const sorq::commands::Input* input, sorq::commands::Output*) override {
    // Stores a copy, so the test can inspect the command after the caller's object is gone.
    inputs.push_back(*input);
    return false;  // a failed server call still lets the renderer know
  }
  bool Shutdown() override { return false; }
  void ResetServerInfo() override {}
  bool PingServer() override { return false; }
  bool NoOperation() override { return false; }
  void set_timeout(int32_t) override {}
  void SetRestricted(bool) override {}
  void SetServerPath(const std::string&) override {}
  void SetErrorDialogSuppressed(bool) override {}
  bool LaunchTool(const std::string&, const std::string&) override { return false; }
  bool ReservedOperation(int32_t) override { return false; }
  bool OpenBrowser(const std::string&) override { return false; }

  std::vector<sorq::commands::Input> inputs;
};

TEST(RendererSwitch, StatusSwitchGoesToTheServerThenTheRenderer) {
  testing::TempDir dir;
  SetEnvironmentVariableW(u"KOVAR_BUSINESS_JOURNAL",
                          testing::WinPath(dir.path() / "business.txt").c_str());
  UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  hubtest::InstallProgramPackage();
  EventCenter::getInstance()->init();
  RecordingClient client;
  // Without a hub window nobody is told, and nothing breaks.
  SendStatusSwitch(&client, true);
  SendRendererRefresh();
  // The renderer list stays empty, but the client has already recorded one command from the first
  // switch.
  EXPECT_TRUE(hubtest::RendererMessages().empty());

  CreateUtilWindow();
  WNDCLASSW wc{};
  wc.lpfnWndProc = hubtest::RendererPeerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = u"TestRendererSwitch";
  RegisterClassW(&wc);
  HWND renderer = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  wc.hInstance, nullptr);
  // Command 1 with no bytes makes the sending window the hub's renderer peer.
  COPYDATASTRUCT peer{1, 0, nullptr};
  SendMessageW(GetUtilWindow()->GetHWND(), WM_COPYDATA, reinterpret_cast<WPARAM>(renderer),
               reinterpret_cast<LPARAM>(&peer));

  SendStatusSwitch(&client, false);
  SendStatusSwitch(nullptr, true);
  SendRendererRefresh();
  // Two commands: the switch sent before the hub existed and the one just sent. The call with a
  // null client adds none, so index 1 is the switch to false.
  ASSERT_EQ(client.inputs.size(), 2u);
  EXPECT_EQ(client.inputs[1].type(), sorq::commands::Input::STATUS_SWITCH);
  EXPECT_TRUE(client.inputs[1].has_status_switch());
  EXPECT_FALSE(client.inputs[1].status_switch());
  // The null client still yields {9, 1}, and the failed server call still yields {9, 0}. No
  // messages are pumped before this comparison, so the records have to arrive during the calls
  // themselves.
  const std::vector<hubtest::RendererMessage> want = {{9, 0}, {9, 1}, {10, 0}};
  EXPECT_EQ(hubtest::RendererMessages(), want);
  DestroyWindow(renderer);
}

}  // namespace
}  // namespace pavoke::app
