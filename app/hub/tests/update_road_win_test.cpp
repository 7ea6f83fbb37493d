// The update query and the statistics reports through the hub window, the business-library
// stand-in and the back-end stand-in, under Wine.
#include <gtest/gtest.h>

#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"

#include <absl/strings/escaping.h>

#include <functional>
#include <string>

#include "app/hub/util_window.h"
#include "app/hub/tests/program_package.h"
#include "app/update/update_check_win.h"
#include "platform/win32.h"
#include "testing/backend_win.h"
#include "testing/stand_in_journal.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "testing/wait.h"

namespace pavoke::app {
namespace {

using testing::JournalEvents;

// Runs this thread's messages until the condition holds, returning false once the scaled time is
// up. The condition is tested before the clock, so one that already holds succeeds even with a
// timeout of zero.
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const ULONGLONG end = GetTickCount64() + pavoke::testing::ScaledMs(timeout_ms);
  while (!done()) {
    if (GetTickCount64() > end) return false;
    // The 20 ms limit makes the loop test the condition again even when no message arrives, which
    // matters for conditions that read the journal file.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return true;
}

class UpdateRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    update::GetKBFeaturesRsp reply;
    reply.set_synckey(9);
    // The value of win_config is itself JSON held in a string, hence the doubled escaping: one
    // level for C++, one for the outer document.
    reply.set_features(
        "{\"win_config\":\"{\\\"version_new\\\":{\\\"version_desc\\\":\\\"nine\\\","
        "\\\"FileVersionMSHigh\\\":9,\\\"FileVersionMSLow\\\":1,\\\"FileVersionLSHigh\\\":0,"
        "\\\"FileVersionLSLow\\\":2},\\\"url\\\":\\\"http://127.0.0.1/PavokeSetup.exe\\\","
        "\\\"need_reboot\\\":true}\"}");
    testing::WriteFile(dir_.path() / "backend" / "reply_13.bin", reply.SerializeAsString());
    backend_ = std::make_unique<testing::BackendStandIn>(dir_.path() / "backend");
    ASSERT_TRUE(backend_->started());
    journal_ = dir_.path() / "business.txt";
    SetEnvironmentVariableW(u"KOVAR_BUSINESS_JOURNAL", testing::WinPath(journal_).c_str());
    const std::string endpoint = backend_->endpoint();
    SetEnvironmentVariableA("KOVAR_BUSINESS_ENDPOINT", endpoint.c_str());
#if PAVOKE_TEST_HOOKS
    SetUpdateReplyDelayForTest(100);  // else the reply's real 10 s
#endif
    // No converter server: one left registered by another run would be started (and would
    // hold the test's pipes).
    RegDeleteKeyValueW(HKEY_CURRENT_USER, u"Software\\Veltrix\\Pavoke", u"InstallPath");
    UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    hubtest::InstallProgramPackage();
    EventCenter::getInstance()->init();
  }

  testing::TempDir dir_;
  std::unique_ptr<testing::BackendStandIn> backend_;
  std::filesystem::path journal_;
};

TEST_F(UpdateRoadTest, ReadinessQueriesTheBackEndAndTheReplyBecomesTheOffer) {
  CreateUtilWindow();
  UtilWindow* hub = GetUtilWindow();
  ASSERT_NE(hub, nullptr);
  // The offer's first version word doubles as the sign that the reply was taken in; the checks
  // below rely on that having happened.
  ASSERT_TRUE(PumpUntil([&] { return hub->getUpdateInfo().FileVersionMSHigh == 9; }, 20000));

  bool seen = false;
  for (const auto& t : testing::ReadJournal(backend_->journal())) {
    // The journal may hold other requests, so only those with sub 13 are compared, and the flag
    // proves that at least one was there.
    if (t.at("sub") != "13") continue;
    seen = true;
    EXPECT_EQ(t.at("command"), "4814");
    EXPECT_EQ(t.at("bytes"), "08021000");  // type Keyboard, synckey 0
  }
  EXPECT_TRUE(seen);
  const UpdateInfo info = hub->getUpdateInfo();
  // The order is MS high, MS low, LS high, LS low, so the reply's fields give 9, 1, 0, 2.
  EXPECT_EQ(info.words(), (std::array<uint32_t, 4>{9, 1, 0, 2}));
  EXPECT_EQ(info.version_desc, "nine");
  EXPECT_TRUE(info.need_reboot);
  EXPECT_EQ(info.url, "http://127.0.0.1/PavokeSetup.exe");
  EXPECT_TRUE(hub->updateAvailable());
  EXPECT_TRUE(UpdateCheck::Badge());

  // The next query carries the reply's sync key.
  UtilWindow::QueryUpdateTimerProc(nullptr, 0, 0, 0);
  // The key 9 from the reply changes the last byte of the request from 00 to 09. Waiting for those
  // exact bytes keeps the first query, still in the journal, from satisfying the condition.
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (const auto& t : testing::ReadJournal(backend_->journal())) {
          if (t.at("sub") == "13" && t.at("bytes") == "08021009") return true;
        }
        return false;
      },
      10000));
  DestroyWindow(hub->GetHWND());
}

TEST_F(UpdateRoadTest, ForwardedReportReachesTheBusinessLibrary) {
  CreateUtilWindow();
  UtilWindow* hub = GetUtilWindow();
  ASSERT_NE(hub, nullptr);
  // A plain window of a system class is enough as the sender; its handle goes along in wParam.
  HWND peer = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  sorq::commands::PkStatKeyboardActiveReport report;
  report.set_engine_version("e7");
  const std::string bytes = report.SerializeAsString();
  // The structure only points at the string's bytes, so the string must outlive the send, which
  // returns after the hub has handled it.
  COPYDATASTRUCT cds{2, static_cast<DWORD>(bytes.size()), const_cast<char*>(bytes.data())};
  SendMessageW(hub->GetHWND(), WM_COPYDATA, reinterpret_cast<WPARAM>(peer),
               reinterpret_cast<LPARAM>(&cds));

  // The report was sent without an account number. Setting it here, after the bytes were taken,
  // builds what the hub should have forwarded: the same report with its own number added.
  report.mutable_base_log()->set_vid(hub->accountNumber());
  const std::string serialised = report.SerializeAsString();
  const std::string expected =
      "pk_stat_keyboard_active_report, " +
      absl::Base64Escape(absl::string_view(serialised.data(), serialised.size()));
  bool found = false;
  // Reports of other names are passed over, so extra ones in the journal do not fail the test.
  for (const auto& r : JournalEvents(journal_, "report")) {
    if (r.at("name") != "pk_stat_keyboard_active_report") continue;
    found = true;
    EXPECT_EQ(r.at("mode"), "single");
    EXPECT_EQ(r.at("text"), expected);
  }
  EXPECT_TRUE(found);
  DestroyWindow(peer);
  DestroyWindow(hub->GetHWND());
}

}  // namespace
}  // namespace pavoke::app
