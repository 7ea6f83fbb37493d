// Each of the seven layouts built in its window at 96, 144 and 192 DPI with no data: every control
// that the windows find by name is there with its class, and a picture of each goes to the
// test artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/windows/container_button.h"
#include "app/windows/switch_button.h"
#include "app/windows/tests/companion_window.h"
#include "testing/pixel_probe.h"
#include "testing/wait.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/qvRender/gdi/gdi_renderer.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/label/label.h"
#include "ui/controls/text_view/text_view.h"

namespace pavoke::app {
namespace {

using UiLib::CControlUI;

// A null control gives false, and a control of a class derived from T passes too, since
// dynamic_cast accepts any T in its ancestry. An entry that names CControlUI therefore checks
// little more than that the control exists.
template <typename T>
bool Of(CControlUI* control) {
  return dynamic_cast<T*>(control) != nullptr;
}
using ClassCheck = bool (*)(CControlUI*);

// One expected control. The name is UTF-16 because it is looked up in the window as it stands,
// while class_name is narrow text used only in the failure message.
struct Named {
  const char16_t* name;
  ClassCheck is;
  const char* class_name;
};

// Pastes the u prefix onto the name, so the name must be a bare string literal and not a variable.
// NAMED("min_btn", CButtonUI) becomes { u"min_btn", &Of<CButtonUI>, "CButtonUI" }, so the check
// and the class in the message come from the same word and cannot drift apart.
#define NAMED(name, T) \
  { u##name, &Of<T>, #T }

// Picks the table of expected controls for one window. The tables are function statics, built on
// the first call and alive until the program ends, so the returned reference stays valid in the
// caller's loop. A control renamed in a layout, or given another class, must be changed here as
// well.
const std::vector<Named>& NamesOf(CompanionWindow window) {
  using namespace UiLib;
  static const std::vector<Named> about = {
      NAMED("min_btn", CButtonUI),
      NAMED("close_btn", CButtonUI),
      NAMED("update_btn", CButtonUI),
      NAMED("reboot_now_btn", CButtonUI),
      NAMED("reboot_later_btn", CButtonUI),
      NAMED("user_protocol_btn", CButtonUI),
      NAMED("private_policy_btn", CButtonUI),
      NAMED("main_layout", CVerticalLayoutUI),
      NAMED("has_update_layout", CVerticalLayoutUI),
      NAMED("update_btn_layout", CHorizontalLayoutUI),
      NAMED("progress_layout", CHorizontalLayoutUI),
      NAMED("updated_progress_layout", CHorizontalLayoutUI),
      NAMED("rest_progress_layout", CHorizontalLayoutUI),
      NAMED("update_log_layout", CHorizontalLayoutUI),
      NAMED("copyright_layout", CHorizontalLayoutUI),
      NAMED("reboot_layout", CHorizontalLayoutUI),
      NAMED("rest_progress_label", CLabelUI),
      NAMED("updated_progress_label", CLabelUI),
      NAMED("version_desc_label", CLabelUI),
      NAMED("update_log_wrappper", CVerticalLayoutUI),
      NAMED("update_log_label", CTextViewUI),
      NAMED("space_ctrl", CControlUI),
  };
  // A name is tied to its window: fuzzy_pinyin_switch_btn is a plain CButtonUI here but a
  // qvSwitchButtonUI in the fuzzy table below, so entries cannot be copied between tables by name
  // alone.
  static const std::vector<Named> setting = {
      NAMED("min_btn", CButtonUI),
      NAMED("close_btn", CButtonUI),
      NAMED("symbol_transfer_notice_btn", CButtonUI),
      NAMED("spell_plus_switch_btn", qvSwitchButtonUI),
      NAMED("symbol_transfer_switch_btn", qvSwitchButtonUI),
      NAMED("symbol_pair_switch_btn", qvSwitchButtonUI),
      NAMED("hide_status_bar_switch_btn", qvSwitchButtonUI),
      NAMED("setting_content_layout", CVerticalLayoutUI),
      NAMED("main_layout", CVerticalLayoutUI),
      NAMED("ch_en_radio_btn", CCheckBoxUI),
      NAMED("half_full_radio_btn", CCheckBoxUI),
      NAMED("use_en_punctuation_radio_btn", CCheckBoxUI),
      NAMED("minus_equal_radio_btn", CCheckBoxUI),
      NAMED("left_right_square_radio_btn", CCheckBoxUI),
      NAMED("comma_period_btn", CCheckBoxUI),
      NAMED("shift_tab_radio_btn", CCheckBoxUI),
      NAMED("fuzzy_pinyin_switch_btn", CButtonUI),
      NAMED("uin_btn", CButtonUI),
      NAMED("report_btn", CButtonUI),
      NAMED("dict_btn", CButtonUI),
      NAMED("uin_text", CTextViewUI),
  };
  // Holds twenty qvSwitchButtonUI entries, the master and nineteen pairs. The screen reader test
  // counts the same twenty check buttons, so a switch added to or taken from the layout changes
  // both places.
  static const std::vector<Named> fuzzy = {
      NAMED("close_btn", CButtonUI),
      NAMED("py_finish_btn", CButtonUI),
      NAMED("fuzzy_pinyin_switch_btn", qvSwitchButtonUI),
      NAMED("py_z_zh_switch_btn", qvSwitchButtonUI),
      NAMED("py_c_ch_switch_btn", qvSwitchButtonUI),
      NAMED("py_s_sh_switch_btn", qvSwitchButtonUI),
      NAMED("py_g_gk_switch_btn", qvSwitchButtonUI),
      NAMED("py_h_f_switch_btn", qvSwitchButtonUI),
      NAMED("py_r_l_switch_btn", qvSwitchButtonUI),
      NAMED("py_n_l_switch_btn", qvSwitchButtonUI),
      NAMED("py_an_ang_switch_btn", qvSwitchButtonUI),
      NAMED("py_en_eng_switch_btn", qvSwitchButtonUI),
      NAMED("py_in_ing_switch_btn", qvSwitchButtonUI),
      NAMED("py_an_ai_switch_btn", qvSwitchButtonUI),
      NAMED("py_eng_ong_switch_btn", qvSwitchButtonUI),
      NAMED("py_ian_iang_switch_btn", qvSwitchButtonUI),
      NAMED("py_on_ong_switch_btn", qvSwitchButtonUI),
      NAMED("py_uan_uang_switch_btn", qvSwitchButtonUI),
      NAMED("py_un_ong_switch_btn", qvSwitchButtonUI),
      NAMED("py_un_iong_switch_btn", qvSwitchButtonUI),
      NAMED("py_hui_fei_switch_btn", qvSwitchButtonUI),
      NAMED("py_huang_wang_switch_btn", qvSwitchButtonUI),
      NAMED("pinyin_layout", CVerticalLayoutUI),
      NAMED("fuzzy_py_layout", CVerticalLayoutUI),
      NAMED("finish_layout", CHorizontalLayoutUI),
      NAMED("read_error_label", CLabelUI),
  };
  static const std::vector<Named> symbol = {
      NAMED("content_layout", CVerticalLayoutUI),
      NAMED("main_layout", CVerticalLayoutUI),
      NAMED("i_know_btn", CButtonUI),
  };
  static const std::vector<Named> confirm = {
      NAMED("close_btn", CButtonUI),
      NAMED("main_layout", CVerticalLayoutUI),
      NAMED("content_layout", CVerticalLayoutUI),
      NAMED("first_btn", CButtonUI),
      NAMED("second_btn", CButtonUI),
      NAMED("title_label", CLabelUI),
      NAMED("content_label", CLabelUI),
  };
  static const std::vector<Named> debug = {
      NAMED("min_btn", CButtonUI),
      NAMED("close_btn", CButtonUI),
      NAMED("btn_layout", CHorizontalLayoutUI),
      NAMED("btn_layout_2", CHorizontalLayoutUI),
      NAMED("emoji_text_layout", CVerticalLayoutUI),
      NAMED("emoji_text", CTextViewUI),
      NAMED("use_debug_net", qvSwitchButtonUI),
      NAMED("orig_dict_info_btn", CButtonUI),
      NAMED("cur_dict_info_btn", CButtonUI),
      NAMED("update_normal_dict_btn", CButtonUI),
      NAMED("update_hot_dict_btn", CButtonUI),
      NAMED("clear_cloud_dict_btn", CButtonUI),
  };
  static const std::vector<Named> menu = {
      NAMED("about_btn", qvContainerButtonUI),      NAMED("about_icon_label", CLabelUI),
      NAMED("about_tip_label", CLabelUI),           NAMED("feedback_btn", qvContainerButtonUI),
      NAMED("settings_btn", qvContainerButtonUI),   NAMED("status_layout_btn", qvContainerButtonUI),
      NAMED("status_switch_btn", qvSwitchButtonUI),
  };
  // There is no default case, which lets a compiler that warns about unhandled enumerators point
  // at a newly added window.
  switch (window) {
    case CompanionWindow::kAbout:
      return about;
    case CompanionWindow::kSetting:
      return setting;
    case CompanionWindow::kFuzzyPinYin:
      return fuzzy;
    case CompanionWindow::kSymbolAutoTransfer:
      return symbol;
    case CompanionWindow::kConfirm:
      return confirm;
    case CompanionWindow::kDebug:
      return debug;
    case CompanionWindow::kConfigMenu:
      return menu;
  }
  // Gives a value to the path that matches no case; such a window would be checked against the
  // menu's names.
  return menu;
}

// One test parameter: a window at one scale. Each test builds its own engine and window from it,
// so no state passes from one look to the next.
struct Look {
  CompanionWindow window;
  int dpi;
};

// The skin file's name up to its first dot, then the DPI: a skin called "x.xml" at 144 gives
// "x_144". With no dot, find returns npos and the whole name is kept. The result is both the
// test's suffix and part of the picture's file name, so it must be unique per look and hold only
// letters, digits and underscores, as GoogleTest requires.
std::string NameOf(const Look& look) {
  std::string skin = UiLib::CUiString(GetWindowSpec(look.window).skin_file).ToUtf8();
  skin = skin.substr(0, skin.find('.'));
  return skin + "_" + std::to_string(look.dpi);
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Look;
// without it a failure would print the parameter's raw bytes.
void PrintTo(const Look& look, std::ostream* os) { *os << NameOf(look); }

class LayoutsTest : public ::testing::TestWithParam<Look> {};

// Every shown one-line text of the tree whose words do not fit its control, or whose control
// reaches out of the window's width: "name or text: needed / had".
void CollectCutTexts(UiLib::CPaintManagerUI& pm, CControlUI* control, int window_width,
                     std::vector<std::string>* cut) {
  // A hidden control ends the walk for its whole subtree, so texts inside a hidden layout are not
  // measured.
  if (control == nullptr || !control->IsVisible()) return;
  // A container is only walked through; its own bounds and text are not checked.
  if (auto* box = dynamic_cast<UiLib::CContainerUI*>(control)) {
    for (int i = 0; i < box->GetCount(); ++i) {
      CollectCutTexts(pm, box->GetItemAt(i), window_width, cut);
    }
    return;
  }
  // Text that wraps is left out because its one-line width says nothing about whether it fits.
  auto* label = dynamic_cast<UiLib::CLabelUI*>(control);
  if (label == nullptr || label->GetText().IsEmpty() || (label->GetTextStyle() & DT_WORDBREAK)) {
    return;
  }
  const RECT at = label->GetPos();
  const RECT pad = label->GetTextPadding();
  const SIZE text = UiLib::CGdiRenderer::GetTextSize(pm.GetPaintDC(), pm.GetGdiHost(),
                                                     label->GetText().GetData(), label->GetFont());
  // The measured text excludes the padding, so both sides are added. Words 60 wide with padding 4
  // and 4 need 68: with a slack of 1, a control 67 wide passes and one 66 wide is reported.
  const int needed = text.cx + pad.left + pad.right;
  const int had = at.right - at.left;
  // Buttons and check boxes size themselves by their canvas text, whose width differs from
  // GDI's measure of the same words by up to a pixel at 96 DPI, more at larger scales.
  const int kMeasureSlack = UiLib::CDPI::GetInstance()->ScaleX(1);
  // The slack applies to the width alone. A control may end exactly at the window's right edge,
  // but one pixel beyond either edge is reported even if its words fit.
  if (needed > had + kMeasureSlack || at.left < 0 || at.right > window_width) {
    // The left edge is added so that a control reaching out of the window can be told from one
    // that is too narrow.
    cut->push_back(label->GetText().ToUtf8() + ": " + std::to_string(needed) + " / " +
                   std::to_string(had) + " at " + std::to_string(at.left));
  }
}

// The shown labels of the tree whose text is `text`.
std::vector<CControlUI*> LabelsWithText(CControlUI* control, const char16_t* text) {
  // Found in tree order. The pointers still belong to the window's tree and are good only while
  // that window lives.
  std::vector<CControlUI*> found;
  if (control == nullptr || !control->IsVisible()) return found;
  if (auto* box = dynamic_cast<UiLib::CContainerUI*>(control)) {
    for (int i = 0; i < box->GetCount(); ++i) {
      for (CControlUI* c : LabelsWithText(box->GetItemAt(i), text)) found.push_back(c);
    }
  } else if (dynamic_cast<UiLib::CLabelUI*>(control) != nullptr &&
             control->GetText() == UiLib::CUiString(text)) {
    found.push_back(control);
  }
  return found;
}

TEST_P(LayoutsTest, HoldEveryNamedControlAndArePictured) {
  const Look look = GetParam();
  // Declared before the window so that it is destroyed after it.
  windowstest::CompanionEngine engine(look.dpi);
  ASSERT_TRUE(engine.HasPackages());
  const WindowSpec& spec = GetWindowSpec(look.window);
  windowstest::CompanionWindow wnd(spec);
  // Below the other tests' windows: the picture is the window's own pixels, not the screen's.
  ASSERT_NE(wnd.Open({16, 16}, nullptr, false), nullptr);
  // A missing control stops the test, because the class check and the later steps need it; a wrong
  // class is only noted, so one run lists them all.
  for (const Named& named : NamesOf(look.window)) {
    CControlUI* control = wnd.Find(named.name);
    ASSERT_NE(control, nullptr) << UiLib::CUiString(named.name).ToUtf8();
    EXPECT_TRUE(named.is(control))
        << UiLib::CUiString(named.name).ToUtf8() << " is no " << named.class_name;
  }
  RECT frame{};
  GetWindowRect(wnd.GetHWND(), &frame);
  UiLib::CDPI* dpi = UiLib::CDPI::GetInstance();
  EXPECT_EQ(frame.right - frame.left, dpi->ScaleX(spec.width_dp));
  // A window taller than the work area (the settings window at 200 % on this 1024-pixel
  // screen) is held to about the work area's height, and its content scrolls.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int tall = dpi->ScaleY(spec.height_dp);
  // A window that fits must have exactly its scaled height. For one that does not, only a range is
  // checked: at least the work area's height, but less than the full height.
  if (tall <= work.bottom - work.top) {
    EXPECT_EQ(frame.bottom - frame.top, tall);
  } else {
    EXPECT_GE(frame.bottom - frame.top, work.bottom - work.top);
    EXPECT_LT(frame.bottom - frame.top, tall);
  }
  // The window's own pixels, shadow and all: the screen is shared with the other tests.
  ASSERT_TRUE(testing::WaitFor("the first paint", std::chrono::seconds(10), [&] {
    windowstest::CompanionWindow::Pump();
    return wnd.pm().GetOffscreenPixels() != nullptr &&
           !GetUpdateRect(wnd.GetHWND(), nullptr, FALSE);
  }));
  RECT client{};
  GetClientRect(wnd.GetHWND(), &client);
  // Every word of the layout fits its control inside the window, at either scale.
  std::vector<std::string> cut;
  CollectCutTexts(wnd.pm(), wnd.pm().GetRoot(), client.right, &cut);
  EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
  // Borrows the window's buffer without copying it, read as client-sized rows of four bytes per
  // pixel. The window must stay alive until the picture is written below.
  const testing::PixelView view{wnd.pm().GetOffscreenPixels(), int(client.right),
                                int(client.bottom), size_t(client.right) * 4};
  // The full stop's key chips hold their mark in the middle, within a pixel, at every scale.
  for (CControlUI* chip : LabelsWithText(wnd.pm().GetRoot(), u"。")) {
    const RECT r = chip->GetPos();
    // Chips outside the client area, such as those scrolled out of view, have no pixels in the
    // buffer, and reading them would run past it.
    if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom) continue;
    double ink = 0, x = 0, y = 0;
    for (int py = r.top; py < r.bottom; ++py) {
      for (int px = r.left; px < r.right; ++px) {
        const uint32_t p = testing::PixelAt(view, px, py);
        const int grey = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
        // Finds the mark's centre of weight. Pixels of grey 0xE0 or lighter count as background; a
        // darker one weighs 0xF2 minus its grey, so black weighs 242 and grey 0xDF weighs 19.
        // Faint edge pixels thus pull the centre less than solid ones.
        if (grey >= 0xE0) continue;
        ink += 0xF2 - grey;
        // The half takes each pixel at its centre, in step with the rectangle's exclusive right
        // edge: equal ink in columns 10 and 11 averages to 11.0, the middle of a box from 10 to
        // 12.
        x += (px + 0.5) * (0xF2 - grey);
        y += (py + 0.5) * (0xF2 - grey);
      }
    }
    // A chip without ink must stop here, since the sums are divided by it next.
    ASSERT_GT(ink, 0);
    EXPECT_NEAR(x / ink, (r.left + r.right) / 2.0, 1.0) << "at " << r.left << "," << r.top;
    EXPECT_NEAR(y / ink, (r.top + r.bottom) / 2.0, 1.0) << "at " << r.left << "," << r.top;
  }
  const auto file =
      std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" / ("companion_" + NameOf(look) + ".png");
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(testing::WritePng(view, file)) << file;
}

// What a screen reader finds of a window: every object's role and name, read through
// IAccessible from the window's client object down.
struct AxSeen {
  LONG role;
  std::string name;
};

// Child id zero asks an accessible object about itself and not about one of its children. The
// value holds a plain integer, so callers have nothing to clear.
VARIANT AxSelf() {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = CHILDID_SELF;
  return v;
}

// Adds the object first and then its children, depth first. The caller keeps its reference to acc.
// The depth limit ends the descent if a tree leads back into itself; it is a fatal assertion,
// which is why the function returns void and passes its results through seen.
void CollectAx(IAccessible* acc, std::vector<AxSeen>* seen, int depth = 0) {
  ASSERT_LT(depth, 64);
  VARIANT role;
  VariantInit(&role);
  BSTR name = nullptr;
  acc->get_accName(AxSelf(), &name);
  // The name stays null when the object gives none, and is then recorded as empty text so that the
  // tests can report it. SysFreeString accepts null.
  const std::u16string text =
      name != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(name), SysStringLen(name))
                      : std::u16string();
  SysFreeString(name);
  // A role may also come back as something other than an integer; it is then recorded as -1, which
  // matches none of the roles the test looks for.
  const LONG r =
      acc->get_accRole(AxSelf(), &role) == S_OK && V_VT(&role) == VT_I4 ? V_I4(&role) : -1;
  seen->push_back({r, UiLib::CUiString(text.c_str()).ToUtf8()});
  LONG count = 0;
  if (acc->get_accChildCount(&count) != S_OK) return;
  // Child ids start at 1, because 0 is the object itself.
  for (LONG i = 1; i <= count; ++i) {
    VARIANT id;
    VariantInit(&id);
    V_VT(&id) = VT_I4;
    V_I4(&id) = i;
    IDispatch* dispatch = nullptr;
    // A child without an object of its own yields no dispatch pointer and is passed over, so it
    // does not appear in seen.
    if (acc->get_accChild(id, &dispatch) != S_OK || dispatch == nullptr) continue;
    IAccessible* child = nullptr;
    // The query takes a reference of its own, so the dispatch pointer can be released at once; the
    // child is released after its subtree has been read.
    dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&child));
    dispatch->Release();
    if (child == nullptr) continue;
    CollectAx(child, seen, depth + 1);
    child->Release();
  }
}

// The names the switches and icon buttons of each window must have: a switch is named by its
// row's label, an icon button by what it does.
std::vector<std::string> NamedByPurpose(CompanionWindow window) {
  // These are compared as whole names in UTF-8, so a reworded label needs its new text here.
  // Windows under default get only the general checks. The fuzzy pinyin list is a sample of its
  // switches, whose full number is checked by count.
  switch (window) {
    case CompanionWindow::kSetting:
      return {"智能拼写",         "符号自动转换",     "符号自动配对", "隐藏状态栏",
              "符号自动转换说明", "打开模糊拼音设置", "最小化",       "关闭"};
    case CompanionWindow::kFuzzyPinYin:
      return {"模糊拼音", "z = zh", "an = ang", "huang = wang", "关闭"};
    case CompanionWindow::kConfigMenu:
      return {"关于", "设置", "帮助与反馈", "隐藏状态栏"};
    case CompanionWindow::kDebug:
      return {"Debug network", "Minimize", "Close"};
    default:
      return {};
  }
}

// Every push button and check button (the switches are check buttons) a screen reader finds
// has a name, and the switches and icon buttons have theirs.
TEST_P(LayoutsTest, NameEveryButtonAndSwitchForScreenReaders) {
  const Look look = GetParam();
  windowstest::CompanionEngine engine(look.dpi);
  ASSERT_TRUE(engine.HasPackages());
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  {
    // The inner block destroys the window before CoUninitialize is called.
    windowstest::CompanionWindow wnd(GetWindowSpec(look.window));
    ASSERT_NE(wnd.Open({16, 16}, nullptr, false), nullptr);
    IAccessible* client = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(wnd.GetHWND(), OBJID_CLIENT, IID_IAccessible,
                                         reinterpret_cast<void**>(&client)),
              S_OK);
    std::vector<AxSeen> seen;
    CollectAx(client, &seen);
    client->Release();
    int buttons = 0;
    std::vector<std::string> names;
    for (const AxSeen& s : seen) {
      if (s.role != ROLE_SYSTEM_PUSHBUTTON && s.role != ROLE_SYSTEM_CHECKBUTTON) continue;
      ++buttons;
      EXPECT_FALSE(s.name.empty())
          << "a nameless " << (s.role == ROLE_SYSTEM_CHECKBUTTON ? "check" : "push") << " button";
      names.push_back(s.name);
    }
    // Without this, an empty accessibility tree would pass the loop above without checking
    // anything.
    EXPECT_GT(buttons, 0);
    for (const std::string& want : NamedByPurpose(look.window)) {
      EXPECT_NE(std::find(names.begin(), names.end(), want), names.end())
          << want << " among " << ::testing::PrintToString(names);
    }
    // What draws nothing is not there: the settings window's blank developer hot spots and its
    // empty account text, or any text without words.
    for (const char* hot_spot : {"显示账号", "立即上报统计", "词库调试信息"}) {
      EXPECT_EQ(std::find(names.begin(), names.end(), hot_spot), names.end()) << hot_spot;
    }
    for (const AxSeen& s : seen) {
      const bool text = s.role == ROLE_SYSTEM_TEXT || s.role == ROLE_SYSTEM_STATICTEXT;
      EXPECT_FALSE(text && s.name.empty()) << "a text without words, role " << s.role;
    }
    if (look.window == CompanionWindow::kFuzzyPinYin) {
      int switches = 0;
      // The comparison adds 1 for each check button: the master and its nineteen pairs.
      for (const AxSeen& s : seen) switches += s.role == ROLE_SYSTEM_CHECKBUTTON;
      EXPECT_EQ(switches, 20);
    }
  }
  // Balances CoInitialize, which has to be undone even when it reported that COM was already
  // initialised on this thread.
  CoUninitialize();
}

// Pairs every window spec with each scale, so seven specs give 21 looks and, with two tests per
// look, 42 cases. A new spec is picked up here by itself but still needs its table in NamesOf.
std::vector<Look> AllLooks() {
  std::vector<Look> looks;
  for (const WindowSpec& spec : AllWindowSpecs()) {
    for (int dpi : {96, 144, 192}) looks.push_back({spec.window, dpi});
  }
  return looks;
}

INSTANTIATE_TEST_SUITE_P(SevenWindows, LayoutsTest, ::testing::ValuesIn(AllLooks()),
                         [](const ::testing::TestParamInfo<Look>& info) {
                           return NameOf(info.param);
                         });

}  // namespace
}  // namespace pavoke::app
