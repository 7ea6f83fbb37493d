// The hub window under Wine, with the business-library stand-in beside the test program and
// peer windows in the roles of the input method's renderer and status bar.
#include <gtest/gtest.h>

#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"

#include <absl/strings/escaping.h>

#include <functional>
#include <string>
#include <vector>

#include "app/hub/copy_data.h"
#include "app/hub/util_window.h"
#include "ui/UiLib/Core/window/message_gate.h"
#include "app/hub/tests/hub_process.h"
#include "app/hub/tests/renderer_peer.h"
#include "app/base/qvkv_utils.h"
#include "platform/win32.h"
#include "testing/stand_in_journal.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "testing/wait.h"

namespace pavoke::app {
namespace {

using testing::JournalEvents;

// Several tests use the same class name. Registering it again fails and leaves the first
// registration in force, which serves as well because the procedure is the same, so the result is
// not checked. The window is created without WS_VISIBLE and stays hidden.
HWND MakeWindow(const char16_t* class_name, int x, int y, int cx, int cy) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = hubtest::RendererPeerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = class_name;
  RegisterClassW(&wc);
  return CreateWindowExW(WS_EX_NOACTIVATE, class_name, u"", WS_POPUP, x, y, cx, cy, nullptr,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Runs the thread's messages until `done` holds or the time is up (a guard, not a delay).
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 10000) {
  const ULONGLONG end = GetTickCount64() + pavoke::testing::ScaledMs(timeout_ms);
  while (!done()) {
    if (GetTickCount64() > end) return false;
    // Wakes for a message or after 20 ms, so a condition that no message announces is still
    // polled.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Taking WM_QUIT off the queue consumes it, so a later PumpUntilQuit would not see it. The
      // result is whatever the condition says at that moment.
      if (msg.message == WM_QUIT) return done();
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

// Runs messages until the thread's WM_QUIT arrives.
bool PumpUntilQuit(WPARAM* exit_code) {
  // On success the function returns as soon as the quit message is taken and leaves the exit code
  // in the caller's variable; on timeout that variable keeps its old value, which is why callers
  // preset it to 99.
  const ULONGLONG end = GetTickCount64() + 10000;
  MSG msg;
  while (GetTickCount64() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        *exit_code = msg.wParam;
        return true;
      }
      DispatchMessageW(&msg);
    }
  }
  return false;
}

// A renderer window on a thread of its own: it sends a menu request, then serves its
// messages until asked to stop.
struct PeerThread {
  // Shared by the test and the peer thread. The thread fills in the window before it sets the sent
  // event, so the test may read the handle only after that event. Both events are manual-reset:
  // once set they stay set, and a poll does not use them up.
  HWND hub;
  HWND window = nullptr;
  HANDLE sent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// The window is created, served and destroyed here because a window belongs to the thread that
// made it: only that thread receives its messages and may destroy it.
DWORD WINAPI PeerThreadProc(void* arg) {
  auto* p = static_cast<PeerThread*>(arg);
  p->window = MakeWindow(u"TestImeRendererThread", 0, 0, 10, 10);
  update::ShowMenuWndReq request;
  request.set_x(300);
  request.set_y(400);
  const std::string bytes = request.SerializeAsString();
  COPYDATASTRUCT cds{0, static_cast<DWORD>(bytes.size()), const_cast<char*>(bytes.data())};
  // Blocks until the hub's thread has handled the request, so the test must pump messages
  // meanwhile or neither side would get further.
  SendMessageW(p->hub, WM_COPYDATA, reinterpret_cast<WPARAM>(p->window),
               reinterpret_cast<LPARAM>(&cds));
  SetEvent(p->sent);
  // With one handle, WAIT_OBJECT_0 means that stop was set, and the next value means that messages
  // are waiting. Serving them lets the hub's sent messages be answered while this thread waits.
  while (MsgWaitForMultipleObjects(1, &p->stop, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  DestroyWindow(p->window);
  return 0;
}

// Sets the process up anew for each test and collects what the hub would have done: the points at
// which it would show a menu and the number of update queries. The journal shows what reached the
// business library.
class UtilWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal_ = dir_.path() / "business.txt";
    hubtest::SetUpHubProcess(journal_);
  }

  // Creates the hub window with its menu and query seams observed.
  UtilWindow* Hub() {
    CreateUtilWindow();
    UtilWindow* hub = GetUtilWindow();
    // Replacing the two actions lets a test see the decision without a real menu or a network
    // query. They are set before the test pumps messages, so the queries that follow readiness are
    // counted.
    hub->setMenuShower([this](const MenuPoint& p) { menus_.push_back(p); });
    hub->setUpdateQuery([this] { ++queries_; });
    return hub;
  }

  // Sends rather than posts, so the hub has finished with the command, and with the caller's
  // bytes, when this returns. Tests can therefore check menus_ and the peer window straight
  // afterwards.
  LRESULT Send(UtilWindow* hub, HWND sender, ULONG_PTR command, const void* data, DWORD bytes) {
    COPYDATASTRUCT cds{command, bytes, const_cast<void*>(data)};
    return SendMessageW(hub->GetHWND(), WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                        reinterpret_cast<LPARAM>(&cds));
  }

  // Command 0 carries the request as a serialised message; its size is passed explicitly because
  // the bytes may contain zeros.
  void SendMenuRequest(UtilWindow* hub, HWND sender, int x, int y, bool from_status) {
    update::ShowMenuWndReq request;
    request.set_x(x);
    request.set_y(y);
    request.set_from_status(from_status);
    const std::string bytes = request.SerializeAsString();
    Send(hub, sender, 0, bytes.data(), static_cast<DWORD>(bytes.size()));
  }

  testing::TempDir dir_;
  std::filesystem::path journal_;
  std::vector<MenuPoint> menus_;
  int queries_ = 0;
};

TEST_F(UtilWindowTest, WindowInitFetchesTheAccountNumberAndInitialisesTheLibrary) {
  UtilWindow* hub = Hub();
  ASSERT_NE(hub, nullptr);
  ASSERT_NE(hub->GetHWND(), nullptr);
  char16_t class_name[64] = {};
  GetClassNameW(hub->GetHWND(), class_name, 64);
  EXPECT_EQ(std::u16string(class_name), u"UtilWindow");
  EXPECT_FALSE(IsWindowVisible(hub->GetHWND()));
  EXPECT_TRUE(GetWindowLongW(hub->GetHWND(), GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  EXPECT_EQ(hub->accountNumber(), 5555u);
  // With no store opened, the number has to come from the library, and it is asked for just once
  // before the library is initialised with it.
  EXPECT_EQ(JournalEvents(journal_, "get_uin").size(), 1u);
  const auto init = JournalEvents(journal_, "initialize");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].at("uin"), "5555");
  EXPECT_EQ(init[0].at("debug_net"), "0");
  EXPECT_EQ(init[0].at("log"), "set");
  EXPECT_EQ(init[0].at("ready"), "set");
  // A second creation keeps the one window.
  CreateUtilWindow();
  EXPECT_EQ(GetUtilWindow(), hub);
}

TEST_F(UtilWindowTest, StoredAccountNumberAndDebugSwitchAreUsed) {
  // The store must be opened and filled before the hub is created, since the hub reads both values
  // while it starts.
  QVKVUtils::InitQVKV(dir_.win() + u"\\");
  qvkv::QVKV* store = QVKVUtils::GetSafeQVKV(kUpdateInfoStore);
  ASSERT_NE(store, nullptr);
  // Differs from the 5555 that the library would give, so the checks show which source was used;
  // the empty get_uin list confirms that the library was not asked.
  store->setUInt64(777, kUinKey);
  store->setBool(true, kIsDebugNetKey);
  UtilWindow* hub = Hub();
  EXPECT_EQ(hub->accountNumber(), 777u);
  EXPECT_TRUE(JournalEvents(journal_, "get_uin").empty());
  const auto init = JournalEvents(journal_, "initialize");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].at("uin"), "777");
  EXPECT_EQ(init[0].at("debug_net"), "1");
}

TEST_F(UtilWindowTest, MissingAccountNumberIsFetchedAndStored) {
  // The store is open but holds no number yet, so this covers the path between the two tests
  // above: fetch from the library, then write back.
  QVKVUtils::InitQVKV(dir_.win() + u"\\");
  UtilWindow* hub = Hub();
  EXPECT_EQ(hub->accountNumber(), 5555u);
  EXPECT_EQ(JournalEvents(journal_, "get_uin").size(), 1u);
  EXPECT_EQ(QVKVUtils::GetSafeQVKV(kUpdateInfoStore)->getUInt64(kUinKey), 5555u);
  EXPECT_EQ(JournalEvents(journal_, "initialize").at(0).at("debug_net"), "0");
}

TEST_F(UtilWindowTest, ReadinessTwiceGivesTwoQueriesAndOneTimer) {
  SetEnvironmentVariableW(u"KOVAR_BUSINESS_READY_TIMES", u"2");
  UtilWindow* hub = Hub();
  // The readiness reports take effect as this thread runs its messages, so the count is awaited
  // rather than read at once.
  ASSERT_TRUE(PumpUntil([this] { return queries_ == 2; }));
  EXPECT_TRUE(IsBusinessReady());
  EXPECT_EQ(JournalEvents(journal_, "ready").size(), 2u);
  // The timer lives on the hub window under id 0, replaced rather than added: one to kill.
  EXPECT_TRUE(UiLib::KillProcTimer(hub->GetHWND(), kUpdateQueryTimerId));
  // The second kill must fail; success would mean that a second timer had been left behind.
  EXPECT_FALSE(UiLib::KillProcTimer(hub->GetHWND(), kUpdateQueryTimerId));
}

TEST_F(UtilWindowTest, FailedReadinessStillStartsTheTimer) {
  // A result other than zero stands for failure here: the library does not count as ready, yet the
  // query runs once and the timer is set.
  SetEnvironmentVariableW(u"KOVAR_BUSINESS_READY_RESULT", u"3");
  UtilWindow* hub = Hub();
  ASSERT_TRUE(PumpUntil([this] { return queries_ == 1; }));
  EXPECT_FALSE(IsBusinessReady());
  EXPECT_TRUE(UiLib::KillProcTimer(hub->GetHWND(), kUpdateQueryTimerId));
}

TEST_F(UtilWindowTest, TimerRunsTheQuery) {
  UtilWindow* hub = Hub();
  ASSERT_TRUE(PumpUntil([this] { return queries_ == 1; }));
  // The two-hour period shortened for the test, on the same window and id.
  UiLib::SetProcTimer(hub->GetHWND(), kUpdateQueryTimerId, 10, UtilWindow::QueryUpdateTimerProc);
  // One query came from readiness, so reaching three proves that the timer fired at least twice
  // and was not a single shot.
  ASSERT_TRUE(PumpUntil([this] { return queries_ >= 3; }));
  UiLib::KillProcTimer(hub->GetHWND(), kUpdateQueryTimerId);
}

TEST_F(UtilWindowTest, PeerWindowAndInstallerMessages) {
  UtilWindow* hub = Hub();
  HWND peer = MakeWindow(u"TestImeRenderer", 0, 0, 10, 10);
  // Before a peer is known the renderer messages reach nobody.
  SendMessageW(hub->GetHWND(), kMsgSetupFinish, 0, 0);
  // The condition is always false, so this simply runs messages for about 100 ms, giving a wrongly
  // posted message time to show up.
  PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(hubtest::RendererMessages().empty());

  // Command 1 needs no data: the sender's handle is the whole content, and the hub keeps it as its
  // peer.
  EXPECT_EQ(Send(hub, peer, 1, nullptr, 0), 0);
  EXPECT_EQ(hub->imePeerWindow(), peer);
  // Set to true first, so that the check for false below proves that the finish message cleared
  // it.
  hub->setUpdateAvailable(true);
  SendMessageW(hub->GetHWND(), kMsgSetupFinish, 0, 0);
  EXPECT_FALSE(hub->updateAvailable());
  ASSERT_TRUE(PumpUntil([] { return hubtest::RendererMessages().size() == 1; }));  // posted
  EXPECT_EQ(hubtest::RendererMessages()[0].code, 5u);
  EXPECT_EQ(hubtest::RendererMessages()[0].value, 0);

  SendMessageW(hub->GetHWND(), kMsgSetupNotice, 0, 0);  // sent, answered at once
  // No pumping in between: the notice goes out by a send, and the peer belongs to this same
  // thread, so its procedure has run already.
  ASSERT_EQ(hubtest::RendererMessages().size(), 2u);
  EXPECT_EQ(hubtest::RendererMessages()[1].code, 6u);
  EXPECT_EQ(hubtest::RendererMessages()[1].value, 0);

  SendMessageW(hub->GetHWND(), kMsgSetupFailed, 0, 0);
  // A failed setup tells the renderer nothing. The pause allows for a posted message before the
  // count is checked to be still two.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(hubtest::RendererMessages().size(), 2u);
  DestroyWindow(peer);
}

TEST_F(UtilWindowTest, MenuBesideTheStatusBarOrByTheTaskbar) {
  UtilWindow* hub = Hub();
  HWND renderer = MakeWindow(u"TestImeRenderer", 0, 0, 10, 10);
  HWND bar = MakeWindow(u"StatusBarWnd", 1000, 900, 100, 30);
  SendMenuRequest(hub, renderer, 1000, 1040, true);
  ASSERT_EQ(menus_.size(), 1u);
  // The bar covers 1000 to 1100 by 900 to 930, so the menu lands at 753, 745. The request's own
  // 1000, 1040 plays no part.
  EXPECT_EQ(menus_[0], (MenuPoint{1000 - 247, 930 - 185}));
  EXPECT_EQ(hub->imePeerWindow(), renderer);

  MoveWindow(bar, 100, 500, 100, 30, FALSE);  // too far left: above the bar
  SendMenuRequest(hub, renderer, 1000, 1040, true);
  ASSERT_EQ(menus_.size(), 2u);
  // 100 - 247 would be negative, so x stays at the bar's left edge and the menu goes above it, at
  // y 316.
  EXPECT_EQ(menus_[1], (MenuPoint{100, 500 - 184}));

  // Not from the status bar, or no such window: the taskbar's edge decides.
  APPBARDATA taskbar{};
  taskbar.cbSize = sizeof(taskbar);
  // The taskbar's edge depends on the machine that runs the test, so the expected point is
  // computed with the same placement function instead of being written down. Without a taskbar the
  // left edge is assumed.
  const UINT edge = SHAppBarMessage(ABM_GETTASKBARPOS, &taskbar) ? taskbar.uEdge : ABE_LEFT;
  MenuPlacement expected;
  expected.request_x = 1000;
  expected.request_y = 1040;
  expected.taskbar_edge = edge;
  expected.full_screen_height = GetSystemMetrics(SM_CYFULLSCREEN);
  const MenuPoint by_taskbar = PlaceConfigMenu(expected, DpiScale{});
  // The bar still exists for this request, which shows that the flag alone turns its rule off. The
  // next request has the flag but no bar, and both must give the same point.
  SendMenuRequest(hub, renderer, 1000, 1040, false);
  DestroyWindow(bar);
  SendMenuRequest(hub, renderer, 1000, 1040, true);
  ASSERT_EQ(menus_.size(), 4u);
  EXPECT_EQ(menus_[2], by_taskbar);
  EXPECT_EQ(menus_[3], by_taskbar);
  DestroyWindow(renderer);
}

TEST_F(UtilWindowTest, MenuPlacementScalesWithTheEngineDpi) {
  // Replaces the 96 DPI from SetUp before the hub is created. At 1.5 the offsets are 370.5 and
  // 277.5, rounded up, so the menu lands at 629, 652.
  UiLib::CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  UtilWindow* hub = Hub();
  HWND renderer = MakeWindow(u"TestImeRenderer", 0, 0, 10, 10);
  HWND bar = MakeWindow(u"StatusBarWnd", 1000, 900, 100, 30);
  SendMenuRequest(hub, renderer, 1000, 1040, true);
  ASSERT_EQ(menus_.size(), 1u);
  EXPECT_EQ(menus_[0], (MenuPoint{1000 - 371, 930 - 278}));  // 247 and 185 at 1.5
  DestroyWindow(bar);
  DestroyWindow(renderer);
}

// A refused command must leave no trace: it answers 0, shows no menu and does not make its sender
// the peer. The rows share one hub, so the peer must still be null after each of them, and a good
// command comes only at the end.
TEST_F(UtilWindowTest, CopyDataThatCannotBeReadSafelyIsRefused) {
  UtilWindow* hub = Hub();
  HWND renderer = MakeWindow(u"TestImeRenderer", 0, 0, 10, 10);
  update::ShowMenuWndReq request;
  request.set_x(1000);
  const std::string valid = request.SerializeAsString();
  // One byte over the limit, the smallest size that has to be refused.
  const std::vector<char> big(kMaxCopyDataBytes + 1, 0);
  struct Case {
    const char* name;
    HWND sender;
    ULONG_PTR command;
    const void* data;
    DWORD bytes;
  } cases[] = {
      {"null data with a size", renderer, 0, nullptr, 5},
      {"oversized", renderer, 0, big.data(), static_cast<DWORD>(big.size())},
      {"unknown command 7", renderer, 7, valid.data(), 3},
      {"unknown command 1000", renderer, 1000, nullptr, 0},
      {"sender is no window", reinterpret_cast<HWND>(0x7a5e), 1, nullptr, 0},
      {"null sender", nullptr, 0, valid.data(), 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(hub, c.sender, c.command, c.data, c.bytes), 0) << c.name;
    EXPECT_TRUE(menus_.empty()) << c.name;
    EXPECT_EQ(hub->imePeerWindow(), nullptr) << c.name;
  }
  // A null COPYDATASTRUCT.
  SendMessageW(hub->GetHWND(), WM_COPYDATA, reinterpret_cast<WPARAM>(renderer), 0);
  // The window still serves well-formed commands.
  SendMenuRequest(hub, renderer, 10, 10, false);
  EXPECT_EQ(menus_.size(), 1u);
  EXPECT_EQ(hub->imePeerWindow(), renderer);
  DestroyWindow(renderer);
}

TEST_F(UtilWindowTest, BrokenMessagesRunWithTheFieldsThatParsed) {
  UtilWindow* hub = Hub();
  HWND renderer = MakeWindow(u"TestImeRenderer", 0, 0, 10, 10);
  // x = 1000 (10 e8 07), then y = 40 cut inside its varint.
  update::ShowMenuWndReq request;
  request.set_x(1000);
  request.set_y(40);
  const std::string valid = request.SerializeAsString();
  // The byte 0x28, which is 40, gives way to 0x80. Its top bit announces another byte and none
  // follows, so y cannot be read while x already has been.
  const std::string cut = valid.substr(0, valid.size() - 1) + "\x80";
  // Each byte has its continuation bit set, so not even the first field's tag can be completed and
  // no field parses.
  const std::string garbage("\xff\xff\xff\xff\xff", 5);

  APPBARDATA taskbar{};
  taskbar.cbSize = sizeof(taskbar);
  MenuPlacement placement;
  placement.taskbar_edge = SHAppBarMessage(ABM_GETTASKBARPOS, &taskbar) ? taskbar.uEdge : ABE_LEFT;
  placement.full_screen_height = GetSystemMetrics(SM_CYFULLSCREEN);
  // Keeps the request at its defaults, which is what remains when nothing could be parsed; from_x
  // below adds the one field that survives the cut message.
  const MenuPoint from_origin = PlaceConfigMenu(placement, DpiScale{});
  placement.request_x = 1000;
  const MenuPoint from_x = PlaceConfigMenu(placement, DpiScale{});

  struct MenuCase {
    const char* name;
    const void* data;
    DWORD bytes;
    MenuPoint want;
  } menu_cases[] = {
      {"no bytes", nullptr, 0, from_origin},
      {"cut inside a varint", cut.data(), static_cast<DWORD>(cut.size()), from_x},
      {"garbage", garbage.data(), 5, from_origin},
  };
  for (const MenuCase& c : menu_cases) {
    // Cleared for each row, so the size of one and the index 0 refer to this row's menu.
    menus_.clear();
    EXPECT_EQ(Send(hub, renderer, 0, c.data, c.bytes), 0) << c.name;
    ASSERT_EQ(menus_.size(), 1u) << c.name;
    EXPECT_EQ(menus_[0], c.want) << c.name;
    EXPECT_EQ(hub->imePeerWindow(), renderer) << c.name;
  }

  // Reports go out as far as they parsed, with the account number set; the candidate
  // report's bytes go out unread, also when there are none.
  sorq::commands::PkStatKeyboardActiveReport keyboard;
  // Carries nothing but the account number, which is what a report of unreadable bytes comes down
  // to once the hub has filled it in.
  keyboard.mutable_base_log()->set_vid(hub->accountNumber());
  const std::string keyboard_bytes = keyboard.SerializeAsString();
  sorq::commands::PkStatCloudCandidateActionReport cloud;
  cloud.mutable_base_log()->set_vid(hub->accountNumber());
  const std::string cloud_bytes = cloud.SerializeAsString();
  // Builds the journal's form of a report: its name, a comma and a space, then the bytes in
  // base64. With no bytes the text ends after the space, as in the row for command 3 without data.
  auto text = [](const char* name, const std::string& bytes) {
    return std::string(name) + ", " + absl::Base64Escape(bytes);
  };
  struct ReportCase {
    ULONG_PTR command;
    const void* data;
    DWORD bytes;
    const char* name;
    std::string want;
  } report_cases[] = {
      {2, garbage.data(), 5, "pk_stat_keyboard_active_report",
       text("pk_stat_keyboard_active_report", keyboard_bytes)},
      {2, nullptr, 0, "pk_stat_keyboard_active_report",
       text("pk_stat_keyboard_active_report", keyboard_bytes)},
      {3, garbage.data(), 5, "pk_stat_candidate_click_report",
       text("pk_stat_candidate_click_report", garbage)},
      {3, nullptr, 0, "pk_stat_candidate_click_report", "pk_stat_candidate_click_report, "},
      {4, garbage.data(), 5, "pk_stat_cloud_candidate_action_report",
       text("pk_stat_cloud_candidate_action_report", cloud_bytes)},
  };
  for (const ReportCase& c : report_cases) {
    EXPECT_EQ(Send(hub, renderer, c.command, c.data, c.bytes), 0) << c.name;
  }
  std::vector<std::pair<std::string, std::string>> sent;
  for (const auto& r : JournalEvents(journal_, "report")) {
    // The hub's process also reports common actions of its own; they are left out so that the rest
    // can be matched with the rows by position.
    if (r.at("name") != "pk_stat_pc_app_common_action_report") {
      sent.emplace_back(r.at("name"), r.at("text"));
    }
  }
  // Must hold before the loop, which uses the same index for both lists; it also shows that no
  // report was dropped or sent twice.
  ASSERT_EQ(sent.size(), std::size(report_cases));
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].first, report_cases[i].name) << i;
    EXPECT_EQ(sent[i].second, report_cases[i].want) << i;
  }
  DestroyWindow(renderer);
}

TEST_F(UtilWindowTest, CommandsFromAPeerOnAnotherThread) {
  UtilWindow* hub = Hub();
  PeerThread peer{hub->GetHWND()};
  HANDLE thread = CreateThread(nullptr, 0, PeerThreadProc, &peer, 0, nullptr);
  // Pumping is what lets the peer's send through: a message sent from another thread is delivered
  // only while this thread waits for or fetches messages. The zero timeout polls the event without
  // stopping the pump.
  ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(peer.sent, 0) == WAIT_OBJECT_0; }));
  ASSERT_EQ(menus_.size(), 1u);
  EXPECT_EQ(hub->imePeerWindow(), peer.window);
  SendMessageW(hub->GetHWND(), kMsgSetupNotice, 0, 0);  // waits for the peer thread's answer
  SendMessageW(hub->GetHWND(), kMsgSetupFinish, 0, 0);
  // The notice was answered before its send returned, while the finish message is posted, so the
  // wait is for the second record and the order is 6, then 5.
  ASSERT_TRUE(PumpUntil([] { return hubtest::RendererMessages().size() == 2; }));
  EXPECT_EQ(hubtest::RendererMessages()[0].code, 6u);
  EXPECT_EQ(hubtest::RendererMessages()[1].code, 5u);
  SetEvent(peer.stop);
  // The thread still uses the peer structure on this stack, so the test waits for it to end before
  // leaving.
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
}

TEST_F(UtilWindowTest, QuitOnEvent6) {
  Hub();
  EventCenter::getInstance()->postEvent(EventRecord{kEventQuit, 1, nullptr});
  // A value that no expected quit carries, so the 0 checked below has to come from the quit
  // message itself.
  WPARAM code = 99;
  ASSERT_TRUE(PumpUntilQuit(&code));
  EXPECT_EQ(code, 0u);
}

TEST_F(UtilWindowTest, QuitOnDpiChange) {
  UtilWindow* hub = Hub();
  // Sent, as the system sends it: a posted copy is anyone's and dropped.
  SendMessageW(hub->GetHWND(), WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
  // The hub does not rescale itself on a DPI change; it ends the message loop with code 0.
  WPARAM code = 99;
  ASSERT_TRUE(PumpUntilQuit(&code));
  EXPECT_EQ(code, 0u);
}

// Destroyed from outside (the program never destroys it), the hub ends the program's loop.
TEST_F(UtilWindowTest, FinalMessageClearsTheHubPointerAndQuits) {
  UtilWindow* hub = Hub();
  DestroyWindow(hub->GetHWND());
  // Already null when DestroyWindow returns, before any message is pumped; the quit message is
  // waiting in the queue for the loop below.
  EXPECT_EQ(GetUtilWindow(), nullptr);
  WPARAM code = 99;
  ASSERT_TRUE(PumpUntilQuit(&code));
  EXPECT_EQ(code, 0u);
}

// The query is answered at once and changes nothing; only an end that comes (wParam TRUE, any
// reason) runs the program's shut-down, once per message, and never quits the loop itself.
TEST_F(UtilWindowTest, TheSessionsEndRunsTheSessionEnderOnlyWhenItComes) {
  UtilWindow* hub = Hub();
  // Counts across all rows and is not reset, so ended_after is a running total: 0 through the
  // first five rows, then 1, then 2.
  int ended = 0;
  hub->setSessionEnder([&] { ++ended; });
  struct Message {
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT answer;
    int ended_after;
  };
  const Message messages[] = {
      {WM_QUERYENDSESSION, 0, 0, TRUE, 0},
      {WM_QUERYENDSESSION, 0, static_cast<LPARAM>(ENDSESSION_LOGOFF), TRUE, 0},
      {WM_QUERYENDSESSION, 0, 1, TRUE, 0},  // ENDSESSION_CLOSEAPP
      {WM_ENDSESSION, FALSE, static_cast<LPARAM>(ENDSESSION_LOGOFF), 0, 0},
      {WM_ENDSESSION, FALSE, 0, 0, 0},
      {WM_ENDSESSION, TRUE, 0, 0, 1},
      {WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_LOGOFF), 0, 2},
  };
  for (const Message& m : messages) {
    SCOPED_TRACE(std::to_string(m.msg) + " " + std::to_string(m.wparam) + " " +
                 std::to_string(m.lparam));
    // The answer is TRUE for the query, which lets the session end, and 0 for the end message,
    // whether the end comes or is called off.
    EXPECT_EQ(SendMessageW(hub->GetHWND(), m.msg, m.wparam, m.lparam), m.answer);
    EXPECT_EQ(ended, m.ended_after);
  }
  MSG msg;
  // The filter admits WM_QUIT alone and nothing is removed, so this only looks whether a quit is
  // waiting.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  // Without an ender the end is only logged.
  hub->setSessionEnder(nullptr);
  EXPECT_EQ(SendMessageW(hub->GetHWND(), WM_ENDSESSION, TRUE, 0), 0);
  EXPECT_EQ(ended, 2);
  // Comes after the check for a waiting quit, because destroying the hub posts one.
  DestroyWindow(hub->GetHWND());
}

}  // namespace
}  // namespace pavoke::app
