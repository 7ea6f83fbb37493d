// The fuzzy pinyin window shown by ShowFuzzyPinYinWindow against the converter-server stand-in
// on the real pipe, driven with posted mouse clicks: what it shows of the server's record and
// what it sends back per click, read from the stand-in's journal.
// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

// Before the Windows headers too, whose A/W macros clash with its names.
#include <absl/strings/escaping.h>

#include <gtest/gtest.h>
#include <google/protobuf/util/message_differencer.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/windows/fuzzy_pinyin_window.h"
#include "app/windows/switch_button.h"
#include "app/windows/tests/companion_window.h"
#include "app/windows/tests/hub_reports.h"
#include "app/windows/tests/real_click.h"
#include "app/windows/tests/server_stand_in.h"
#include "app/windows/tests/window_picture.h"
#include "testing/mouse_input_win.h"
#include "testing/pixel_probe.h"
#include "testing/wait.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/control/scroll_bar.h"

namespace pavoke::app {
namespace {

using sorq::commands::FuzzyPYInfo;
using sorq::commands::Input;
using UiLib::qvSwitchButtonUI;

// Switch names and their record fields, the master first.
struct Field {
  const char16_t* name;
  const char* field;
};
constexpr Field kFields[] = {
    {u"fuzzy_pinyin_switch_btn", "enable_fuzzy_py"},
    {u"py_z_zh_switch_btn", "enable_z_zh"},
    {u"py_c_ch_switch_btn", "enable_c_ch"},
    {u"py_s_sh_switch_btn", "enable_s_sh"},
    {u"py_g_gk_switch_btn", "enable_gk"},
    {u"py_h_f_switch_btn", "enable_hf"},
    {u"py_r_l_switch_btn", "enable_rl"},
    {u"py_n_l_switch_btn", "enable_nl"},
    {u"py_an_ang_switch_btn", "enable_ang"},
    {u"py_en_eng_switch_btn", "enable_eng"},
    {u"py_in_ing_switch_btn", "enable_ing"},
    {u"py_an_ai_switch_btn", "enable_an_ai"},
    {u"py_eng_ong_switch_btn", "enable_eng_ong"},
    {u"py_ian_iang_switch_btn", "enable_iang"},
    {u"py_on_ong_switch_btn", "enable_ong"},
    {u"py_uan_uang_switch_btn", "enable_uang"},
    {u"py_un_ong_switch_btn", "enable_un_ong"},
    {u"py_un_iong_switch_btn", "enable_un_iong"},
    {u"py_hui_fei_switch_btn", "enable_hui_fei"},
    {u"py_huang_wang_switch_btn", "enable_huang_wang"},
};

bool Get(const FuzzyPYInfo& info, const char* field) {
  return info.GetReflection()->GetBool(info, info.GetDescriptor()->FindFieldByName(field));
}
void Flip(FuzzyPYInfo* info, const char* field) {
  info->GetReflection()->SetBool(info, info->GetDescriptor()->FindFieldByName(field),
                                 !Get(*info, field));
}
// Every field present, those named on.
FuzzyPYInfo Record(std::vector<std::string> on) {
  FuzzyPYInfo info;
  for (const Field& f : kFields) {
    bool set = false;
    for (const auto& name : on) set = set || name == f.field;
    info.GetReflection()->SetBool(&info, info.GetDescriptor()->FindFieldByName(f.field), set);
  }
  return info;
}

class FuzzyPinYinWindowTest : public ::testing::Test {
 protected:
  explicit FuzzyPinYinWindowTest(int dpi = 96) : engine_(dpi) {}
  void SetUp() override { ASSERT_TRUE(engine_.HasPackages()); }
  void TearDown() override {
    if (FuzzyPinYinWindow* window = GetFuzzyPinYinWindow()) DestroyWindow(window->GetHWND());
    windowstest::PumpEngine();
  }

  FuzzyPinYinWindow& Show() {
    ShowFuzzyPinYinWindow();
    FuzzyPinYinWindow* window = GetFuzzyPinYinWindow();
    EXPECT_NE(window, nullptr);
    // A place of its own, away from the screen centre.
    SetWindowPos(window->GetHWND(), nullptr, 24, 300, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    windowstest::PumpEngine();
    return *window;
  }
  qvSwitchButtonUI* Switch(FuzzyPinYinWindow& window, const char16_t* name) {
    return dynamic_cast<qvSwitchButtonUI*>(window.GetPaintManager().FindControl(name));
  }
  // Scrolls the rows until the switch is in view, then clicks it.
  void Click(FuzzyPinYinWindow& window, const char16_t* name) {
    UiLib::CPaintManagerUI& pm = window.GetPaintManager();
    auto* rows = dynamic_cast<UiLib::CContainerUI*>(pm.FindControl(u"fuzzy_py_layout"));
    UiLib::CControlUI* target = pm.FindControl(name);
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(target, nullptr);
    const RECT view = rows->GetPos();
    const RECT at = target->GetPos();
    SIZE pos = rows->GetScrollPos();
    if (at.top < view.top) pos.cy -= view.top - at.top;
    if (at.bottom > view.bottom) pos.cy += at.bottom - view.bottom;
    rows->SetScrollPos(pos);
    windowstest::PumpEngine();
    ASSERT_TRUE(windowstest::PostClick(window, name));
    windowstest::PumpEngine();
  }
  void WaitAtRest(FuzzyPinYinWindow& window) {
    ASSERT_TRUE(testing::WaitFor("the switches at rest", std::chrono::seconds(5), [&] {
      windowstest::PumpEngine();
      for (const Field& f : kFields) {
        if (Switch(window, f.name)->GetProgress() != 100) return false;
      }
      return true;
    }));
  }
  // The records sent so far (the query carries none).
  std::vector<FuzzyPYInfo> Sent(const windowstest::ServerStandIn& server) {
    std::vector<FuzzyPYInfo> sent;
    for (const auto& input : server.Requests(Input::SET_FUZZY_PINYIN)) {
      if (input.has_fuzzy_pinyin()) sent.push_back(input.fuzzy_pinyin());
    }
    return sent;
  }
  size_t Queries(const windowstest::ServerStandIn& server) {
    size_t n = 0;
    for (const auto& input : server.Requests(Input::SET_FUZZY_PINYIN)) {
      n += !input.has_fuzzy_pinyin();
    }
    return n;
  }

  // The list's scroll bar is drawn whether or not the pointer is over the list, and the rows
  // keep their places when it comes; pictured as pointer_over_list<suffix>.
  void ExpectTheBarDrawnAndTheRowsStillUnderThePointer(FuzzyPinYinWindow& window,
                                                       const std::string& suffix) {
    UiLib::CPaintManagerUI& pm = window.GetPaintManager();
    auto* list = dynamic_cast<UiLib::CContainerUI*>(pm.FindControl(u"fuzzy_py_layout"));
    ASSERT_NE(list, nullptr);
    POINT was{};
    GetCursorPos(&was);
    RECT frame{};
    GetWindowRect(window.GetHWND(), &frame);
    struct Seen {
      RECT master, pair, bar;
      int bar_ink;
    };
    auto seen = [&] {
      const testing::PixelView pixels = windowstest::PaintedPixels(window);
      UiLib::CScrollBarBase* bar = list->GetVerticalScrollBar();
      const RECT bar_at = bar != nullptr && bar->IsVisible() ? bar->GetPos() : RECT{};
      return Seen{pm.FindControl(u"fuzzy_pinyin_switch_btn")->GetPos(),
                  pm.FindControl(u"py_z_zh_switch_btn")->GetPos(), bar_at,
                  windowstest::DarkestIn(pixels, bar_at)};
    };
    auto pointer_to = [&](POINT at) {
      pavoke::testing::SendMouse(at, 0);
      ASSERT_TRUE(testing::WaitFor("the pointer there", std::chrono::seconds(5), [&] {
        windowstest::PumpEngine();
        POINT now{};
        GetCursorPos(&now);
        return now.x == at.x && now.y == at.y;
      }));
      windowstest::PumpEngine();
    };
    pointer_to({frame.right + 40, frame.top + 10});
    const Seen away = seen();
    const RECT rows = list->GetPos();
    POINT over{(rows.left + rows.right) / 2, (rows.top + rows.bottom) / 2};
    ClientToScreen(window.GetHWND(), &over);
    pointer_to(over);
    const Seen over_list = seen();
    ASSERT_TRUE(windowstest::Picture(window, "fuzzy_pinyin_window_pointer_over_list" + suffix));
    SetCursorPos(was.x, was.y);

    EXPECT_EQ(away.master.left, over_list.master.left);
    EXPECT_EQ(away.pair.left, over_list.pair.left);
    EXPECT_EQ(away.pair.right, over_list.pair.right);
    for (const Seen& s : {away, over_list}) {
      EXPECT_GT(s.bar.right - s.bar.left, 0);
      // The thumb's ink over the window's white.
      EXPECT_LT(s.bar_ink, 0xE8);
    }
  }

  windowstest::CompanionEngine engine_;
};

// The same at 144 DPI, for the pictures at that scale.
class FuzzyPinYinWindowTest144 : public FuzzyPinYinWindowTest {
 protected:
  FuzzyPinYinWindowTest144() : FuzzyPinYinWindowTest(144) {}
};

TEST_F(FuzzyPinYinWindowTest, ShowsTheServersRecordAndSendsItWholeWithOneFieldFlippedPerClick) {
  windowstest::ServerStandIn server(
      "fuzzy_pinyin=enable_fuzzy_py,enable_z_zh,enable_ang,enable_huang_wang\n");
  windowstest::HubReports hub;
  ASSERT_TRUE(hub.Started());
  FuzzyPinYinWindow& window = Show();
  EXPECT_EQ(Queries(server), 1u);
  EXPECT_TRUE(Sent(server).empty());
  FuzzyPYInfo expected =
      Record({"enable_fuzzy_py", "enable_z_zh", "enable_ang", "enable_huang_wang"});
  WaitAtRest(window);
  for (const Field& f : kFields) {
    EXPECT_EQ(Switch(window, f.name)->GetCheck(), Get(expected, f.field)) << f.field;
    EXPECT_TRUE(Switch(window, f.name)->IsEnabled()) << f.field;
  }
  EXPECT_FALSE(window.GetPaintManager().FindControl(u"read_error_label")->IsVisible());
  ASSERT_TRUE(windowstest::Picture(window, "fuzzy_pinyin_window_read"));
  ExpectTheBarDrawnAndTheRowsStillUnderThePointer(window, "");

  // Each click sends the previous record with its one field flipped.
  for (const char* field : {"enable_un_iong", "enable_z_zh", "enable_c_ch", "enable_huang_wang"}) {
    const Field* f = nullptr;
    for (const Field& each : kFields) f = std::string(each.field) == field ? &each : f;
    Click(window, f->name);
    Flip(&expected, field);
    const auto sent = Sent(server);
    ASSERT_FALSE(sent.empty()) << field;
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(sent.back(), expected))
        << field << ": " << sent.back().ShortDebugString();
    EXPECT_EQ(Switch(window, f->name)->GetCheck(), Get(expected, field));
  }
  EXPECT_EQ(Sent(server).size(), 4u);

  // The master off: the rows are disabled, their dividers dimmed, the pairs sent unchanged.
  Click(window, u"fuzzy_pinyin_switch_btn");
  Flip(&expected, "enable_fuzzy_py");
  ASSERT_EQ(Sent(server).size(), 5u);
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(Sent(server).back(), expected));
  for (const Field& f : kFields) {
    if (f.field == std::string("enable_fuzzy_py")) continue;
    EXPECT_FALSE(Switch(window, f.name)->IsEnabled()) << f.field;
    auto* row = dynamic_cast<UiLib::CContainerUI*>(Switch(window, f.name)->GetParent());
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->GetItemAt(0)->IsEnabled()) << f.field;
    EXPECT_EQ(Switch(window, f.name)->GetCheck(), Get(expected, f.field)) << f.field;
  }
  auto* rows = dynamic_cast<UiLib::CContainerUI*>(
      Switch(window, u"py_z_zh_switch_btn")->GetParent()->GetParent());
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->GetItemAt(1)->GetBkColor().GetKey(), UiLib::CUiString(u"Color_divider_close"));
  WaitAtRest(window);
  // The disabled pairs are dimmed yet readable: their words at about 3:1 on the card, never
  // the 1.8:1 grey that faded into it, and still lighter than enabled words.
  {
    const testing::PixelView pixels = windowstest::PaintedPixels(window);
    ASSERT_NE(pixels.pixels, nullptr);
    auto* pair =
        dynamic_cast<UiLib::CContainerUI*>(Switch(window, u"py_z_zh_switch_btn")->GetParent());
    ASSERT_NE(pair, nullptr);
    const RECT words = pair->GetItemAt(0)->GetPos();
    const int darkest = windowstest::DarkestIn(pixels, words);
    EXPECT_LE(darkest, 0x90);
    EXPECT_GE(darkest, 0x80);
  }
  ASSERT_TRUE(windowstest::Picture(window, "fuzzy_pinyin_window_master_off"));
  // A disabled pair takes no click and nothing is sent.
  Click(window, u"py_s_sh_switch_btn");
  EXPECT_EQ(Sent(server).size(), 5u);
  EXPECT_FALSE(Switch(window, u"py_s_sh_switch_btn")->GetCheck());

  // On again: the rows come back and the dividers with them.
  Click(window, u"fuzzy_pinyin_switch_btn");
  Flip(&expected, "enable_fuzzy_py");
  ASSERT_EQ(Sent(server).size(), 6u);
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(Sent(server).back(), expected));
  EXPECT_TRUE(Switch(window, u"py_s_sh_switch_btn")->IsEnabled());
  EXPECT_EQ(rows->GetItemAt(1)->GetBkColor().GetKey(), UiLib::CUiString(u"Color_divider"));
  // The exposure, then the master switch off and on; the pairs report nothing.
  EXPECT_EQ(hub.Reports(), (std::vector<std::pair<int, int>>{{11, 1}, {11, 26}, {11, 25}}));
}

TEST_F(FuzzyPinYinWindowTest, ShowingAgainRereadsInTheSameWindowAndFinishSendsNothing) {
  windowstest::ServerStandIn server("fuzzy_pinyin=enable_fuzzy_py,enable_nl\n");
  FuzzyPinYinWindow& window = Show();
  const HWND first = window.GetHWND();
  Click(window, u"py_r_l_switch_btn");
  ASSERT_EQ(Sent(server).size(), 1u);

  // The server now holds what was sent: a second show reads it back into the same window.
  ShowFuzzyPinYinWindow();
  ASSERT_EQ(GetFuzzyPinYinWindow(), &window);
  EXPECT_EQ(window.GetHWND(), first);
  EXPECT_EQ(Queries(server), 2u);
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(
      window.pyInfo(), Record({"enable_fuzzy_py", "enable_nl", "enable_rl"})));

  const size_t requests = server.Requests().size();
  Click(window, u"py_finish_btn");
  ASSERT_TRUE(testing::WaitFor("the window closed", std::chrono::seconds(5), [&] {
    windowstest::PumpEngine();
    return GetFuzzyPinYinWindow() == nullptr;
  }));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(server.Requests().size(), requests);
  EXPECT_EQ(Sent(server).size(), 1u);
}

// A record the window could not read is never sent: every switch is disabled and the window
// says so, whatever is clicked.
struct Unread {
  const char* name;
  const char* switches;
};

void PrintTo(const Unread& unread, std::ostream* os) { *os << unread.name; }

class FuzzyPinYinWindowUnreadTest : public FuzzyPinYinWindowTest,
                                    public ::testing::WithParamInterface<Unread> {};

TEST_P(FuzzyPinYinWindowUnreadTest, NothingIsSentWhateverIsClicked) {
  windowstest::ServerStandIn server(GetParam().switches);
  FuzzyPinYinWindow& window = Show();
  EXPECT_FALSE(window.recordRead());
  EXPECT_TRUE(window.GetPaintManager().FindControl(u"read_error_label")->IsVisible());
  for (const Field& f : kFields) {
    EXPECT_FALSE(Switch(window, f.name)->IsEnabled()) << f.field;
    EXPECT_FALSE(Switch(window, f.name)->GetCheck()) << f.field;
  }
  ASSERT_TRUE(windowstest::Picture(window, std::string("fuzzy_pinyin_window_") + GetParam().name));
  for (const Field& f : kFields) Click(window, f.name);
  // Even a click that reaches the window from elsewhere sends nothing.
  UiLib::UiNotification click;
  click.sType = u"click";
  click.pSender = Switch(window, u"fuzzy_pinyin_switch_btn");
  window.Notify(click);
  windowstest::PumpEngine();
  EXPECT_TRUE(Sent(server).empty());
  EXPECT_FALSE(Switch(window, u"fuzzy_pinyin_switch_btn")->GetCheck());
}

INSTANTIATE_TEST_SUITE_P(Answers, FuzzyPinYinWindowUnreadTest,
                         ::testing::Values(Unread{"no_record", "fuzzy_pinyin_absent=1\n"},
                                           Unread{"unanswered", "garbage=1\n"}),
                         [](const ::testing::TestParamInfo<Unread>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(FuzzyPinYinWindowTest144, PicturesTheRecordItRead) {
  windowstest::ServerStandIn server(
      "fuzzy_pinyin=enable_fuzzy_py,enable_z_zh,enable_ang,enable_huang_wang\n");
  FuzzyPinYinWindow& window = Show();
  WaitAtRest(window);
  ASSERT_TRUE(windowstest::Picture(window, "fuzzy_pinyin_window_read_144"));
  ExpectTheBarDrawnAndTheRowsStillUnderThePointer(window, "_144");
}

}  // namespace
}  // namespace pavoke::app
