// The debug window shown by ShowDebugWindow beside the converter-server stand-in, the
// business-library stand-in and the real key-value store, clicked with the system's mouse
// input: each button replaces the text, the list requests reach the business library as user
// requests, and the debug-network switch writes the store.
// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "app/DictUpdate/dict_update_mgr.h"
#include "app/base/qvkv_utils.h"
#include "app/windows/debug_window.h"
#include "app/windows/switch_button.h"
#include "app/windows/tests/companion_window.h"
#include "app/windows/tests/real_click.h"
#include "app/windows/tests/server_stand_in.h"
#include "app/windows/tests/window_picture.h"
#include "testing/stand_in_journal.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "ui/controls/text_view/text_view.h"

namespace pavoke::app {
namespace {

using sorq::commands::Input;

constexpr POINT kPlace{720, 460};

class DebugWindowTest : public ::testing::Test {
 protected:
  // The journal path and the store are set up before a window exists. The directory is new for
  // each test, so the store starts without a saved switch.
  void SetUp() override {
    ASSERT_TRUE(engine_.HasPackages());
    GetCursorPos(&pointer_);
    SetEnvironmentVariableW(u"KOVAR_BUSINESS_JOURNAL", testing::WinPath(journal_).c_str());
    QVKVUtils::InitQVKV(testing::WinPath(dir_.path()) + u"\\");
  }
  // The window goes first and its pending messages are pumped while the store is still open; only
  // then is the store closed. A test may therefore end with its window still showing.
  void TearDown() override {
    if (DebugWindow* window = GetDebugWindow()) DestroyWindow(window->GetHWND());
    windowstest::PumpEngine();
    QVKVUtils::UnInitQVKV();
    SetCursorPos(pointer_.x, pointer_.y);
  }

  // The reference holds only until that window is destroyed; a test that closes it has to call
  // Show again.
  DebugWindow& Show(const std::string& text) {
    ShowDebugWindow(text);
    DebugWindow* window = GetDebugWindow();
    EXPECT_NE(window, nullptr);
    windowstest::PlaceOnTop(window->GetHWND(), kPlace);
    windowstest::PumpEngine();
    return *window;
  }
  UiLib::CTextViewUI* Text(DebugWindow& window) {
    return dynamic_cast<UiLib::CTextViewUI*>(window.GetPaintManager().FindControl(u"emoji_text"));
  }
  UiLib::qvSwitchButtonUI* DebugNet(DebugWindow& window) {
    return dynamic_cast<UiLib::qvSwitchButtonUI*>(
        window.GetPaintManager().FindControl(u"use_debug_net"));
  }
  // A fatal assertion needs a function returning void, hence the helper. Its failure leaves only
  // this function, so the calling test goes on to its next line.
  template <typename Done>
  void ClickAndWait(DebugWindow& window, const char16_t* name, Done done) {
    ASSERT_TRUE(windowstest::ClickUntil(window, name, done));
  }

  windowstest::CompanionEngine engine_{96};
  testing::TempDir dir_;
  // Built from dir_, which must stay declared above it because members are initialised in order of
  // declaration.
  std::filesystem::path journal_ = dir_.path() / "business.txt";
  POINT pointer_{};
};

TEST_F(DebugWindowTest, EachButtonReplacesTheTextAndTheViewGrowsWithItsLines) {
  // The reply carries cell dictionary version 4 and one hot dictionary with its name, version 9
  // and id 303. The same values are looked for in the dump below.
  windowstest::ServerStandIn server("cell_dict_version=4\nhot_dict=pavoke_hot_news,9,303\n");
  DebugWindow& window = Show("first text");
  EXPECT_EQ(window.text(), "first text");
  EXPECT_EQ(Text(window)->GetText().ToUtf8(), "first text");
  // Measured while the text is a single line, this is the unit for the height checks below.
  const int one_line = Text(window)->GetFixedHeight();
  EXPECT_GT(one_line, 0);

  // Showing it again while open replaces the text in the same window.
  const HWND first = window.GetHWND();
  ShowDebugWindow("second text");
  ASSERT_EQ(GetDebugWindow(), &window);
  EXPECT_EQ(window.GetHWND(), first);
  EXPECT_EQ(Text(window)->GetText().ToUtf8(), "second text");

  // What each button shows, the dumps as the updater gives them.
  DictUpdateMgr* dicts = DictUpdateMgr::getInstance();
  const std::string built_in = dicts->DumpBuildInDictInfo();
  // The button's text is compared with this string exactly, so the three dumps must be joined in
  // the order the window uses. It is taken once, before the clicks, and must still match at the
  // third one.
  const std::string current =
      dicts->DumpNextUpdateTime() + dicts->DumpCellDictInfo() + dicts->DumpHotDictInfo();
  EXPECT_NE(current.find("cell dict version = 4"), std::string::npos) << current;
  EXPECT_NE(current.find("pavoke_hot_news version = 9 id = 303"), std::string::npos) << current;
  const struct {
    const char16_t* button;
    std::string text;
  } cases[] = {
      {u"orig_dict_info_btn", built_in},
      {u"update_normal_dict_btn",
       "normal dict update, path = AppData\\LocalLow\\Veltrix\\Pavoke\\Dict"},
      {u"cur_dict_info_btn", current},
      {u"update_hot_dict_btn", "hot dict update, path = AppData\\LocalLow\\Veltrix\\Pavoke\\Dict"},
      {u"clear_cloud_dict_btn",
       "clear cloud dict, path = AppData\\LocalLow\\Veltrix\\Pavoke\\Dict\nThe dictionary is "
       "currently in use and may have failed to delete. You can manually delete it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UiLib::CUiString(c.button).ToUtf8());
    // The wait looks at the window's own text; the check after it makes sure that the text control
    // received the same string.
    ClickAndWait(window, c.button, [&] { return window.text() == c.text; });
    EXPECT_EQ(Text(window)->GetText().ToUtf8(), c.text);
    // One line's height per laid-out line.
    const size_t lines = Text(window)->paragraph_->lineCount();
    EXPECT_GE(lines, 1u);
    // The tolerance is one unit per line, to absorb rounding. If one line is 20 high, five lines
    // may measure from 95 to 105.
    EXPECT_NEAR(Text(window)->GetFixedHeight(), one_line * static_cast<double>(lines),
                static_cast<double>(lines));
    if (c.text == current) {
      ASSERT_TRUE(windowstest::Picture(window, "debug_window_current_dicts"));
    }
  }
  // The last text shown contains a line break, so it has at least two lines and must be taller
  // than the single line measured at the start.
  EXPECT_GT(Text(window)->GetFixedHeight(), one_line);
  // Only the clear button asks the server to delete, and one click gives exactly one request.
  EXPECT_EQ(server.Requests(Input::CLOUD_DICT_DEL).size(), 1u);

  // The two list requests went to the business library as user requests (context 1).
  const auto tasks = testing::JournalEvents(journal_, "task");
  // Exactly two tasks also means that the two dump buttons and the clear button sent none. The
  // order is that of the clicks: the normal update first with sub 5, then the hot one with sub 6.
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].at("sub"), "5");
  EXPECT_EQ(tasks[1].at("sub"), "6");
  for (const auto& task : tasks) {
    EXPECT_EQ(task.at("command"), "4814");
    EXPECT_EQ(task.at("context"), "1");
  }
}

TEST_F(DebugWindowTest, TheDebugNetworkSwitchWritesTrueThenFalseInTheStore) {
  DebugWindow& window = Show("");
  qvkv::QVKV* store = QVKVUtils::GetSafeQVKV(kUpdateInfoStore);
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(DebugNet(window)->GetCheck());
  // Starts as true so that the check passes only if getBool clears it. This tells a key never
  // written from one stored as false.
  bool has_value = true;
  store->getBool(kIsDebugNetKey, false, &has_value);
  EXPECT_FALSE(has_value);

  ClickAndWait(window, u"use_debug_net", [&] { return DebugNet(window)->GetCheck(); });
  // The default passed is the opposite of the expected value, so true can only have come from the
  // store. The read after switching off passes true for the same reason.
  EXPECT_TRUE(store->getBool(kIsDebugNetKey, false, &has_value));
  EXPECT_TRUE(has_value);
  // The check flips before the switch has finished moving. Waiting for progress 100, with the
  // engine pumped meanwhile, gives the picture a settled state.
  ASSERT_TRUE(testing::WaitFor("the switch at rest", std::chrono::seconds(5), [&] {
    windowstest::PumpEngine();
    return DebugNet(window)->GetProgress() == 100;
  }));
  ASSERT_TRUE(windowstest::Picture(window, "debug_window_debug_net_on"));

  // A new window reads the stored switch.
  DestroyWindow(window.GetHWND());
  // The old window's remaining messages are handled before Show opens the next one. The reference
  // named window must not be used from here on.
  windowstest::PumpEngine();
  DebugWindow& again = Show("");
  // Nothing has been clicked in this window yet, so its checked state can only come from the
  // stored value.
  EXPECT_TRUE(DebugNet(again)->GetCheck());
  ClickAndWait(again, u"use_debug_net", [&] { return !DebugNet(again)->GetCheck(); });
  EXPECT_FALSE(store->getBool(kIsDebugNetKey, true, &has_value));
  EXPECT_TRUE(has_value);
}

}  // namespace
}  // namespace pavoke::app
