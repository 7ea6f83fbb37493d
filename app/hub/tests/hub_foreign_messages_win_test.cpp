// The hub window and the event hub's dispatch window as another local process sees them: the
// message gate's sender program posts and sends each message number the engine's windows, the
// hub and the dispatch window name, each with lParam 0x10, 0, -1 and a code address. After each,
// the hub is still its object's, the event hub still delivers, posted and delayed, and no update
// query ran (the hub's two-hourly timer is not another process's to fire). The peers' own messages
// from that process still work: the input method's WM_COPYDATA and the installer's message 1690.
#include <gtest/gtest.h>

#include "protocol/update.pb.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/event/event_center.h"
#include "app/hub/copy_data.h"
#include "app/hub/tests/hub_process.h"
#include "app/hub/tests/renderer_peer.h"
#include "app/hub/util_window.h"
#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/message_gate.h"
#include "ui/controls/tests/gate/gate_messages.h"
#include "ui/controls/tests/gate/gate_sender.h"

namespace pavoke::app {
namespace {

constexpr int32_t kProbeEvent = 900;

// Counts the probe events the hub delivers.
class ProbeHandler : public EventHandler {
 public:
  void eventProc(int32_t, int64_t, EventParam*) override { ++delivered; }
  int delivered = 0;
};

class HubForeignMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::SetUpHubProcess(dir_.path() / "business.txt");
    EventCenter::getInstance()->regEventProc(registrations_, kProbeEvent, &probe_);
    CreateUtilWindow();
    hub_ = GetUtilWindow();
    ASSERT_NE(hub_, nullptr);
    hub_hwnd_ = hub_->GetHWND();
    hub_->setMenuShower([this](const MenuPoint&) { ++menus_; });
    hub_->setUpdateQuery([this] { ++queries_; });
    // The library's readiness runs the first update query and starts the two-hourly timer.
    ASSERT_TRUE(pavoke::testing::WaitFor("the first update query", std::chrono::seconds(5), [&] {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
      return queries_ == 1;
    }));
    dispatch_ = static_cast<HWND>(
        testing::FindProcessWindow(GetCurrentProcessId(), nullptr, u"PavokeEventDispatchWnd"));
    ASSERT_NE(dispatch_, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = hubtest::RendererPeerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"TestImeRendererForeign";
    RegisterClassW(&wc);
    peer_ = CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, u"", WS_POPUP, 0, 0, 10, 10,
                            nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(peer_, nullptr);
    ASSERT_TRUE(sender_.Start(PAVOKE_GATE_SENDER, dir_.path()));
  }

  void TearDown() override {
    EventHandler::unregEvents(registrations_);
    if (peer_ != nullptr) DestroyWindow(peer_);
  }

  // Runs this thread's messages as the program's loop does; a WM_QUIT is noted.
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The program's loop retrieves through the message gate, and translates as the engine does.
      if (!UiLib::AdmitPostedMessage(msg)) continue;
      if (msg.message == WM_QUIT) {
        quit_ = true;
        continue;
      }
      if (UiLib::CPaintManagerUI::TranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  // What must hold after any message: empty when it does.
  std::string Broken() {
    if (quit_) return "the program's loop was told to end";
    if (!IsWindow(hub_hwnd_)) return "the hub window is gone";
    if (GetUtilWindow() != hub_) return "the hub object is gone";
    if (UiLib::CWindowWnd::FindWindowObject(hub_hwnd_) != hub_) return "the hub lost its object";
    if (!IsWindow(dispatch_)) return "the dispatch window is gone";
    return {};
  }

  // A posted and a delayed event both still arrive.
  bool EventsArrive() {
    const int before = probe_.delivered;
    EventCenter::getInstance()->postEvent(EventRecord{kProbeEvent, 0, nullptr});
    EventCenter::getInstance()->delayPostEvent(1, kProbeEvent, 0, nullptr);
    return pavoke::testing::WaitFor("the events", std::chrono::seconds(3), [&] {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
      return probe_.delivered >= before + 2;
    });
  }

  testing::TempDir dir_;
  UiLib::testing::GateSender sender_{[this] { Pump(); }};
  EventRegList registrations_;
  ProbeHandler probe_;
  UtilWindow* hub_ = nullptr;
  HWND hub_hwnd_ = nullptr;
  HWND dispatch_ = nullptr;
  HWND peer_ = nullptr;
  int menus_ = 0;
  int queries_ = 0;
  bool quit_ = false;
};

TEST_F(HubForeignMessages, NoMessageFromAnotherProcessEndsOrStopsTheHubAndPeersStillReachIt) {
  // The hub's and the dispatch window's own numbers beside the engine's. (A build with test
  // hooks also crashes the hub on purpose at WM_APP + 92, for the crash reporter's tests.)
  const std::vector<UINT> messages = UiLib::testing::GateMessages(
      {kMsgSetupFinish, kMsgSetupFailed, kMsgSetupNotice, EventCenter::kDispatchMessage});
  const struct {
    const char* name;
    HWND window;
  } targets[] = {{"hub window", hub_hwnd_}, {"dispatch window", dispatch_}};
  const auto started = std::chrono::steady_clock::now();
  for (UINT message : messages) {
    for (const auto& target : targets) {
      ASSERT_TRUE(sender_.Deliver(message, target.window))
          << "the sender did not report back: message " << message << " to the " << target.name;
      ASSERT_EQ(Broken(), "") << "after message 0x" << std::hex << message << " to the "
                              << target.name;
    }
    ASSERT_TRUE(EventsArrive()) << "the events stopped after message 0x" << std::hex << message;
  }
  std::printf("%zu messages to 2 windows in %.1f s\n", messages.size(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  EXPECT_EQ(queries_, 1) << "another process ran the update query";

  // The input method names its window, then asks for the menu; the installer says it finished.
  ASSERT_TRUE(sender_.SendAsPeer(hub_hwnd_, WM_COPYDATA, reinterpret_cast<WPARAM>(peer_),
                                 kCopyDataPeerHandle));
  EXPECT_EQ(hub_->imePeerWindow(), peer_);
  update::ShowMenuWndReq request;
  request.set_x(300);
  request.set_y(400);
  const int menus = menus_;
  ASSERT_TRUE(sender_.SendAsPeer(hub_hwnd_, WM_COPYDATA, reinterpret_cast<WPARAM>(peer_),
                                 kCopyDataShowMenu, request.SerializeAsString()));
  EXPECT_EQ(menus_, menus + 1);
  hub_->setUpdateAvailable(true);
  hubtest::RendererMessages().clear();
  ASSERT_TRUE(sender_.SendAsPeer(hub_hwnd_, kMsgSetupFinish, 0, 0));
  EXPECT_FALSE(hub_->updateAvailable());
  ASSERT_TRUE(pavoke::testing::WaitFor("the renderer message", std::chrono::seconds(3), [&] {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
    return !hubtest::RendererMessages().empty();
  }));
  EXPECT_EQ(hubtest::RendererMessages()[0].code, 5u);
  EXPECT_EQ(Broken(), "");
}

TEST_F(HubForeignMessages, SystemCommandsFromAnotherProcessLeaveTheHubStandingAndTheThreadFree) {
  // Any process can show the hub; the shell's commands still do not reach it.
  ShowWindow(hub_hwnd_, SW_SHOWNOACTIVATE);
  for (UINT command : {UINT{SC_CLOSE}, UINT{SC_MOVE}, UINT{SC_SIZE}, UINT{SC_MINIMIZE}}) {
    // A modal move or size loop would hold this thread: the sender never hears back.
    ASSERT_TRUE(sender_.SendAsPeer(hub_hwnd_, WM_SYSCOMMAND, command, 0)) << command;
    ASSERT_EQ(Broken(), "") << "after command " << command;
    EXPECT_FALSE(IsIconic(hub_hwnd_)) << command;
  }
}

}  // namespace
}  // namespace pavoke::app
