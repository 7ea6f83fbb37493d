// The common dialog under Wine with the engine's shipped package, driven as a user drives it:
// the system's pointer and keyboard on the dialog in the foreground.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "testing/mouse_input_win.h"
#include "testing/screen_capture_win.h"
#include "testing/wait.h"
#include "ui/LumoComponents/src/dialogs/common_dialog.h"
#include "ui/LumoComponents/src/dialogs/dialog_text_fragment.h"
#include "ui/LumoComponents/src/icon.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/controls/button.h"
#include "ui/controls/testing/engine_pump.h"
#include "ui/controls/fragment_stack.h"
#include "ui/controls/testing/shadow_test_support.h"
#include "ui/controls/text.h"

namespace lumo {
namespace {

using namespace std::chrono_literals;
using pavoke::testing::WaitFor;

using Result = std::optional<std::pair<bool, DialogButtonId>>;

using UiLib::testing::PumpEngine;

// A small plain window the dialogs are placed against, at a place of its own on the screen.
class Owner {
 public:
  explicit Owner(POINT at) {
    hwnd_ = CreateWindowExW(WS_EX_TOPMOST, u"STATIC", u"", WS_POPUP | WS_VISIBLE, at.x, at.y, 40,
                            20, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~Owner() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
};

class CommonDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    ASSERT_TRUE(engine_.HasPackage());
    UiLib::UseDefaultThemeAsGlobal(&app_theme_);
  }
  void TearDown() override {
    while (!open_.empty()) {
      if (IsWindow(open_.back())) DestroyWindow(open_.back());
      open_.pop_back();
    }
    PumpEngine();
    UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  }
  // The info of a confirmation with a result callback that fills `result_`.
  CommonDialogInfo Info(DialogType type = 1) {
    CommonDialogInfo info = DefaultDialogInfo();
    info.type = type;
    info.owner = owner_.hwnd();
    info.placement = 1;
    info.title = u"提示";
    info.content = u"确定要删除这个自定义短语吗？";
    info.detail = u"删除后无法恢复。";
    info.button_texts = {{kDialogButtonPrimary, u"删除"},
                         {kDialogButtonCancel, u"取消"},
                         {kDialogButtonSecondary, u"稍后"}};
    info.on_result = [this](bool accepted, DialogButtonId id) { result_ = {accepted, id}; };
    return info;
  }
  HWND Open(const CommonDialogInfo& info) {
    HWND hwnd = CommonDialog::ShowTextDialog(info);
    if (hwnd != nullptr) open_.push_back(hwnd);
    PumpEngine();
    return hwnd;
  }
  static CommonDialog* Dialog(HWND hwnd) { return CommonDialog::FromWindow(hwnd); }
  // A click of the real pointer at the centre of a control, the dialog in the foreground.
  static void Click(HWND hwnd, UiLib::CControlUI* control) {
    ASSERT_TRUE(TakeForeground(hwnd));
    const RECT r = control->GetPos();
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd, &at);
    ASSERT_TRUE(pavoke::testing::ClickOver(hwnd, at, PumpEngine));
    pavoke::testing::RestPointer();
  }
  // A key of the real keyboard, with Ctrl held when asked, into the dialog in the foreground.
  static void Press(HWND hwnd, WORD vk, bool ctrl) {
    ASSERT_TRUE(TakeForeground(hwnd));
    if (ctrl) {
      pavoke::testing::SendChord(VK_CONTROL, vk);
    } else {
      pavoke::testing::SendKey(vk);
    }
  }
  static ::testing::AssertionResult TakeForeground(HWND hwnd) {
    SetForegroundWindow(hwnd);
    return WaitFor("the dialog in the foreground", 10s, [&] {
      PumpEngine();
      return GetForegroundWindow() == hwnd && GetFocus() == hwnd;
    });
  }
  bool WaitForResult() {
    return WaitFor("the dialog's result", 10s, [&] {
      PumpEngine();
      return result_.has_value();
    });
  }

  UiLib::testing::ShippedEngine engine_;
  UiLib::Theme app_theme_;
  Owner owner_{{60, 60}};
  Result result_;
  std::vector<HWND> open_;
};

TEST_F(CommonDialogTest, ButtonsAndKeysGiveTheirResults) {
  enum Action { kCtrlEnter, kCancel, kSecondary, kEscape };
  const struct {
    Action action;
    bool accepted;
    DialogButtonId button;
  } cases[] = {
      {kCtrlEnter, true, kDialogButtonPrimary},
      {kCancel, false, kDialogButtonCancel},
      {kSecondary, true, kDialogButtonSecondary},
      {kEscape, false, kDialogButtonNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    result_.reset();
    // The third button lives in the extended confirmation.
    HWND hwnd = Open(Info(4));
    ASSERT_NE(hwnd, nullptr);
    CommonDialog* dialog = Dialog(hwnd);
    ASSERT_NE(dialog, nullptr);
    switch (c.action) {
      case kCtrlEnter:
        Press(hwnd, VK_RETURN, true);
        break;
      case kCancel:
        Click(hwnd, dialog->GetDialogButton(kDialogButtonCancel));
        break;
      case kSecondary:
        Click(hwnd, dialog->GetDialogButton(kDialogButtonSecondary));
        break;
      case kEscape:
        Press(hwnd, VK_ESCAPE, false);
        break;
    }
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(result_->first, c.accepted);
    EXPECT_EQ(result_->second, c.button);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(Dialog(hwnd), nullptr) << "the window registry lets the dialog go";
  }
}

TEST_F(CommonDialogTest, ASecondUniqueDialogIsRefused) {
  CommonDialogInfo info = Info();
  info.unique = true;
  HWND first = Open(info);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CommonDialog::ShowTextDialog(info), nullptr);
  // Not unique: a second one opens beside it.
  CommonDialogInfo other = Info();
  HWND second = Open(other);
  EXPECT_NE(second, nullptr);
  // Once the first has gone, a unique one opens again.
  Press(first, VK_ESCAPE, false);
  ASSERT_TRUE(WaitFor("the first dialog to go", 10s, [&] {
    PumpEngine();
    return !IsWindow(first);
  }));
  EXPECT_NE(Open(info), nullptr);
}

TEST_F(CommonDialogTest, CtrlEnterTakesNoDisabledPrimaryButton) {
  HWND hwnd = Open(Info());
  ASSERT_NE(hwnd, nullptr);
  Dialog(hwnd)->EnableDialogButton(kDialogButtonPrimary, false);
  Press(hwnd, VK_RETURN, true);
  // Keys come in order: the Esc after it closes what Ctrl+Enter left open.
  Press(hwnd, VK_ESCAPE, false);
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(*result_, std::make_pair(false, kDialogButtonNone));
}

// Every layout shows the buttons that have a text, from the caller (the text body has no
// defaults), and no blank one; a hidden primary button takes no Ctrl+Enter.
TEST_F(CommonDialogTest, OnlyButtonsWithATextAreShown) {
  constexpr DialogButtonId P = kDialogButtonPrimary, C = kDialogButtonCancel,
                           S = kDialogButtonSecondary;
  const struct {
    DialogType type;
    std::vector<DialogButtonId> given;
  } cases[] = {
      {1, {P}}, {1, {C}},    {1, {P, C}}, {2, {P}}, {3, {P}},
      {4, {P}}, {4, {P, S}}, {5, {S}},    {0, {P}}, {0, {}},
  };
  const std::unordered_map<int, std::u16string> texts = {{P, u"删除"}, {C, u"取消"}, {S, u"稍后"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << ", " << c.given.size() << " given");
    CommonDialogInfo info = Info(c.type);
    info.button_texts.clear();
    for (DialogButtonId id : c.given) info.button_texts[id] = texts.at(id);
    HWND hwnd = Open(info);
    ASSERT_NE(hwnd, nullptr);
    CommonDialog* dialog = Dialog(hwnd);
    int shown = 0;
    for (DialogButtonId id : {P, C, S}) {
      UiLib::CButtonUI* button = dialog->GetDialogButton(id);
      if (button == nullptr) continue;
      const bool given = std::find(c.given.begin(), c.given.end(), id) != c.given.end();
      EXPECT_EQ(button->IsVisible(), given) << "button " << id;
      if (button->IsVisible()) {
        ++shown;
        EXPECT_EQ(button->GetText(), texts.at(id).c_str());
      }
    }
    EXPECT_LE(shown, static_cast<int>(c.given.size()));
    DestroyWindow(hwnd);
    PumpEngine();
  }

  // The one answer of a confirmation is at its place and answers a real click.
  CommonDialogInfo one = Info(1);
  one.button_texts = {{P, u"我知道了"}};
  HWND hwnd = Open(one);
  ASSERT_NE(hwnd, nullptr);
  UiLib::CButtonUI* primary = Dialog(hwnd)->GetDialogButton(P);
  const RECT at = primary->GetPos();
  EXPECT_GT(at.right - at.left, 0);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT r{};
  GetWindowRect(hwnd, &r);
  ASSERT_TRUE(pavoke::testing::WaitForScreenColour("the dialog's panel on the screen", r.left + 6,
                                                   (r.top + r.bottom) / 2, 0xFFFFFFFFu, 0));
  pavoke::testing::ScreenCapture(r.left - 16, r.top - 16, r.right - r.left + 32,
                                 r.bottom - r.top + 32)
      .SaveArtefact("dialog_confirm_one_button.png");
  Click(hwnd, primary);
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(*result_, std::make_pair(true, P));

  // Only the cancel text: Ctrl+Enter does not reach the hidden primary button.
  result_.reset();
  CommonDialogInfo cancel_only = Info(1);
  cancel_only.button_texts = {{C, u"取消"}};
  hwnd = Open(cancel_only);
  ASSERT_NE(hwnd, nullptr);
  Press(hwnd, VK_RETURN, true);
  Press(hwnd, VK_ESCAPE, false);
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(*result_, std::make_pair(false, kDialogButtonNone));
}

BOOL CALLBACK AddClassName(HWND hwnd, LPARAM classes) {
  char16_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  reinterpret_cast<std::vector<std::u16string>*>(classes)->push_back(name);
  return TRUE;
}

// The classes of this thread's top-level windows, sorted.
std::vector<std::u16string> ThreadWindowClasses() {
  std::vector<std::u16string> classes;
  EnumThreadWindows(GetCurrentThreadId(), AddClassName, reinterpret_cast<LPARAM>(&classes));
  std::sort(classes.begin(), classes.end());
  return classes;
}

// A body whose end the test sees.
class WatchedFragment : public DialogTextFragment {
 public:
  explicit WatchedFragment(bool* gone) : DialogTextFragment(false, false), gone_(gone) {}
  ~WatchedFragment() override { *gone_ = true; }

 private:
  bool* gone_;
};

TEST_F(CommonDialogTest, AWindowThatCannotBeMadeCallsBackAndFreesItself) {
  CommonDialogInfo info = Info();
  info.unique = true;
  // An owner that is gone: no window is made.
  HWND gone_owner = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  DestroyWindow(gone_owner);
  info.owner = gone_owner;
  bool body_gone = false;
  EXPECT_EQ(CommonDialog::ShowWithFragment(info, new WatchedFragment(&body_gone)), nullptr);
  ASSERT_TRUE(result_.has_value());
  EXPECT_EQ(*result_, std::make_pair(false, kDialogButtonNone));
  EXPECT_TRUE(body_gone);
  EXPECT_EQ(CommonDialog::ShowTextDialog(info), nullptr);
  // The failed one holds no place among the unique dialogs.
  info.owner = owner_.hwnd();
  EXPECT_NE(Open(info), nullptr);
}

#if PAVOKE_TEST_HOOKS
// The engine's resource library missing: the dialog's layout cannot be read, press after
// press. Each time the one error box belongs to the owner, the caller hears (false, 0) once,
// the body goes, no window of the dialog (its shadows included) stays, and the owner and the
// process go on; then a dialog whose layout reads opens as usual.
std::vector<HWND> g_box_owners;

TEST_F(CommonDialogTest, ALayoutThatCannotBeReadFailsTheDialogAloneWithItsBoxesOnTheOwner) {
  UiLib::SetLayoutFileReader([](const UiLib::CUiString& name, std::string* bytes) {
    if (name == u"lumo/Dialog/AlertDialog.xml" || name == u"lumo/Dialog/ConfirmDialog.xml") {
      return false;
    }
    return UiLib::ReadResourceFile(name, true, 0.0f, bytes, nullptr);
  });
  UiLib::WindowImplBase::SetMessageBoxForTest(
      [](HWND owner, const char16_t*, const char16_t*, UINT) {
        g_box_owners.push_back(owner);
        return IDOK;
      });
  const std::vector<std::u16string> before = ThreadWindowClasses();
  for (const DialogType type : {0, 1}) {
    for (int press = 0; press < 5; ++press) {
      SCOPED_TRACE("type " + std::to_string(type) + ", press " + std::to_string(press));
      g_box_owners.clear();
      CommonDialogInfo info = Info(type);
      int results = 0;
      info.on_result = [&](bool accepted, DialogButtonId id) {
        ++results;
        result_ = {accepted, id};
      };
      bool body_gone = false;
      EXPECT_EQ(CommonDialog::ShowWithFragment(info, new WatchedFragment(&body_gone)), nullptr);
      EXPECT_EQ(g_box_owners, std::vector<HWND>(1, owner_.hwnd()));
      EXPECT_EQ(results, 1);
      ASSERT_TRUE(result_.has_value());
      EXPECT_EQ(*result_, std::make_pair(false, kDialogButtonNone));
      EXPECT_TRUE(body_gone);
      // Nor does the shadow border or the shadow window stay behind, bound to the dialog
      // object that went.
      EXPECT_EQ(FindWindowW(u"basepopupshadow", nullptr), nullptr);
      EXPECT_EQ(ThreadWindowClasses(), before);
      EXPECT_TRUE(IsWindow(owner_.hwnd()));
      EXPECT_TRUE(IsWindowEnabled(owner_.hwnd()));
      PumpEngine();
    }
  }
  UiLib::WindowImplBase::SetMessageBoxForTest(nullptr);
  UiLib::SetLayoutFileReader([](const UiLib::CUiString& name, std::string* bytes) {
    return UiLib::ReadResourceFile(name, true, 0.0f, bytes, nullptr);
  });
  // The next dialog opens as usual.
  result_.reset();
  HWND hwnd = Open(Info(0));
  ASSERT_NE(hwnd, nullptr);
  Press(hwnd, VK_ESCAPE, false);
  ASSERT_TRUE(WaitForResult());
}
#endif

// The alert's layout as a skin might have it, without the stack for the body.
class CommonDialogWithoutContentStack : public CommonDialogTest {
 protected:
  void SetUp() override {
    CommonDialogTest::SetUp();
    UiLib::SetLayoutFileReader([](const UiLib::CUiString& name, std::string* bytes) {
      if (name == u"lumo/Dialog/AlertDialog.xml") {
        *bytes = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window caption="0,0,0,44" roundcorner="8,8">
  <VerticalLayout name="dialog_root_layout" inset="24,24,24,20">
    <TabLayout name="button_layout" height="32">
      <HorizontalLayout><PrimaryButton name="primary_button"/></HorizontalLayout>
    </TabLayout>
  </VerticalLayout>
</Window>)";
        return true;
      }
      return UiLib::ReadResourceFile(name, true, 0.0f, bytes, nullptr);
    });
  }
  void TearDown() override {
    CommonDialogTest::TearDown();
    UiLib::SetLayoutFileReader([](const UiLib::CUiString& name, std::string* bytes) {
      return UiLib::ReadResourceFile(name, true, 0.0f, bytes, nullptr);
    });
  }
};

TEST_F(CommonDialogWithoutContentStack, ShowsTheTextDialogWithoutABody) {
  HWND hwnd = Open(Info(0));
  ASSERT_NE(hwnd, nullptr);
  CommonDialog* dialog = Dialog(hwnd);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetContentStack(), nullptr);
  EXPECT_EQ(dialog->GetFragment(), nullptr);
  ASSERT_NE(dialog->GetDialogButton(kDialogButtonPrimary), nullptr);
  Press(hwnd, VK_ESCAPE, false);
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(*result_, std::make_pair(false, kDialogButtonNone));
}

TEST_F(CommonDialogTest, TypesPickTheirLayoutAndBackground) {
  const struct {
    DialogType type;
    const char16_t* layout;
    const char16_t* background;
  } cases[] = {
      {1, u"lumo/Dialog/ConfirmDialog.xml", u"BG_1"},
      {2, u"lumo/Dialog/ConfirmDialog.xml", u"BG_1"},
      {3, u"lumo/Dialog/AlertConfirmDialog.xml", u"BG_1"},
      {4, u"lumo/Dialog/ConfirmExtDialog.xml", u"BG_1"},
      {5, u"lumo/Dialog/AlertConfirmExtDialog.xml", u"BG_1"},
      {0, u"lumo/Dialog/AlertDialog.xml", u"BG_1"},
      {7, u"lumo/Dialog/AlertDialog.xml", u"BG_1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    HWND hwnd = Open(Info(c.type));
    ASSERT_NE(hwnd, nullptr);
    CommonDialog* dialog = Dialog(hwnd);
    EXPECT_EQ(dialog->GetSkinFile(), c.layout);
    ASSERT_NE(dialog->GetRootLayout(), nullptr);
    EXPECT_EQ(dialog->GetRootLayout()->GetBkColor().GetKey(), c.background);
    ASSERT_NE(dialog->GetContentStack(), nullptr);
    EXPECT_EQ(dialog->GetContentStack()->GetFragmentCount(), 1);
    UiLib::CButtonUI* primary = dialog->GetDialogButton(kDialogButtonPrimary);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->GetText(), u"删除");
    EXPECT_EQ(dialog->GetWindowClassName(), std::u16string_view(u"LumoDialog"));
  }
}

TEST_F(CommonDialogTest, PlacedAgainstItsOwnerAt144Dpi) {
  UiLib::CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  RECT owner{};
  GetWindowRect(owner_.hwnd(), &owner);
  HWND hwnd = Open(Info());
  ASSERT_NE(hwnd, nullptr);
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left - owner.left, 45);
  EXPECT_EQ(r.top - owner.top, 45);
  EXPECT_EQ(r.right - r.left, 390) << "260 dp at 1.5";
  // Refitting keeps a placed dialog where it was put.
  Dialog(hwnd)->Recenter();
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left - owner.left, 45);
}

// A body that keeps the dialog open on its buttons and remembers what it heard.
class StayingFragment : public DialogTextFragment {
 public:
  StayingFragment() : DialogTextFragment(false, false) {}
  void OnButtonClicked(int id) override { clicked = id; }
  bool ShouldCloseOnButton(int) override { return false; }
  int clicked = 0;
};

TEST_F(CommonDialogTest, ABodyCanKeepTheDialogOpen) {
  auto* fragment = new StayingFragment;
  HWND hwnd = CommonDialog::ShowWithFragment(Info(), fragment);
  ASSERT_NE(hwnd, nullptr);
  open_.push_back(hwnd);
  fragment->SetContent(u"正在同步词库", u"", 0);
  PumpEngine();
  Click(hwnd, Dialog(hwnd)->GetDialogButton(kDialogButtonPrimary));
  ASSERT_TRUE(WaitFor("the click", 10s, [&] {
    PumpEngine();
    return fragment->clicked == kDialogButtonPrimary;
  }));
  PumpEngine();
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(result_.has_value());
  Dialog(hwnd)->CloseDialog();
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(*result_, std::make_pair(true, kDialogButtonPrimary)) << "the last button pressed";
}

TEST_F(CommonDialogTest, TheTextBodyHidesAnEmptyDetailAndRefits) {
  CommonDialogInfo info = Info();
  info.placement = 0;
  info.owner = nullptr;
  info.detail = u"";
  HWND without = Open(info);
  ASSERT_NE(without, nullptr);
  auto* body = static_cast<DialogTextFragment*>(Dialog(without)->GetFragment());
  UiLib::CControlUI* detail = body->FindControl(u"detail");
  ASSERT_NE(detail, nullptr);
  EXPECT_FALSE(detail->IsVisible());
  RECT small{};
  GetWindowRect(without, &small);

  info.detail = u"删除后，该短语在所有设备上都将不再出现，且无法恢复。";
  HWND with = Open(info);
  body = static_cast<DialogTextFragment*>(Dialog(with)->GetFragment());
  EXPECT_TRUE(body->FindControl(u"detail")->IsVisible());
  EXPECT_GE(body->FindControl(u"detail")->GetFixedHeight(), 2 * 12) << "two lines of detail";
  RECT large{};
  GetWindowRect(with, &large);
  EXPECT_GT(large.bottom - large.top, small.bottom - small.top);
  // Centred again on the work area after each re-fit.
  MONITORINFO mi{sizeof(mi)};
  GetMonitorInfoW(MonitorFromWindow(with, MONITOR_DEFAULTTONEAREST), &mi);
  EXPECT_NEAR((large.top + large.bottom) / 2, (mi.rcWork.top + mi.rcWork.bottom) / 2, 1);
  EXPECT_NEAR((large.left + large.right) / 2, (mi.rcWork.left + mi.rcWork.right) / 2, 1);
}

TEST_F(CommonDialogTest, AnIconDialogDrivenByClicks) {
  CommonDialogInfo info = Info(1);
  info.content_icon = kIconWarn;
  HWND hwnd = Open(info);
  ASSERT_NE(hwnd, nullptr);
  CommonDialog* dialog = Dialog(hwnd);
  auto* body = static_cast<DialogTextFragment*>(dialog->GetFragment());
  EXPECT_EQ(body->GetLayoutFile(), u"lumo/Dialog/LumoDialogTextWithIcon.xml");
  auto* icon = static_cast<Icon*>(body->FindControl(u"icon")->GetInterface(u"Icon"));
  EXPECT_EQ(icon->GetIconId(), kIconWarn);
  Click(hwnd, dialog->GetDialogButton(kDialogButtonPrimary));
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(*result_, std::make_pair(true, kDialogButtonPrimary));
}

// The alert and the confirmation as the screen shows them, light and dark.
struct Look {
  DialogType type;
  bool dark;
  int icon;
  const char* name;
  POINT owner;
};

class DialogLooks : public CommonDialogTest, public ::testing::WithParamInterface<Look> {};

TEST_P(DialogLooks, OnTheScreen) {
  const Look look = GetParam();
  Owner owner(look.owner);
  CommonDialogInfo info = Info(look.type);
  info.owner = owner.hwnd();
  info.dark = look.dark;
  info.content_icon = look.icon;
  if (look.type == 0) {
    info.content = u"词库已更新到最新版本";
    info.detail = u"新增词条 2,315 个，重启输入法后生效。";
    info.button_texts = {{kDialogButtonPrimary, u"我知道了"}};
  }
  HWND hwnd = Open(info);
  ASSERT_NE(hwnd, nullptr);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  RECT r{};
  GetWindowRect(hwnd, &r);
  PumpEngine();
  // The panel's own colour fills its middle left edge once the X server and the compositor
  // show what the windows drew.
  const uint32_t expected = look.dark ? 0xFF2B2D33u : 0xFFFFFFFFu;
  const ::testing::AssertionResult shown = pavoke::testing::WaitForScreenColour(
      "the dialog's panel on the screen", r.left + 6, (r.top + r.bottom) / 2, expected, 0);
  // With the shadow around the dialog.
  const pavoke::testing::ScreenCapture shot(r.left - 16, r.top - 16, r.right - r.left + 32,
                                            r.bottom - r.top + 32);
  const auto file = shot.SaveArtefact(std::string("dialog_") + look.name + ".png");
  EXPECT_TRUE(shown) << file;
}

// The dialog's four corners over a white backdrop, at 96 and 192 DPI: the shadow follows the
// panel's arcs (the corner outside each arc is shadow, not the backdrop) and the arcs are
// blended (no pixel of a corner is darker than the shadow beside it).
class DialogCorners : public CommonDialogTest, public ::testing::WithParamInterface<int> {};

TEST_P(DialogCorners, TheShadowFollowsTheArcsAndTheArcsAreBlended) {
  const int dpi = GetParam();
  UiLib::CDPI::GetInstance()->InitWithScreenDpi(dpi, dpi);
  // A white backdrop of its own under the dialog, at a place of its own.
  const POINT at{80, 420};
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = u"DialogCornersBackdrop";
  RegisterClassW(&wc);
  HWND backdrop = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, wc.lpszClassName, u"",
                                  WS_POPUP | WS_VISIBLE, at.x - 40, at.y - 40, 900, 500, nullptr,
                                  nullptr, wc.hInstance, nullptr);
  ASSERT_NE(backdrop, nullptr);
  const std::unique_ptr<HWND__, decltype(&DestroyWindow)> backdrop_goes(backdrop, DestroyWindow);
  UpdateWindow(backdrop);
  CommonDialogInfo info = Info(0);
  info.content = u"开始立刻上报，不再积攒！";
  info.detail = u"";
  info.button_texts = {{kDialogButtonPrimary, u"确定"}};
  HWND hwnd = Open(info);
  ASSERT_NE(hwnd, nullptr);
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  PumpEngine();
  RECT r{};
  GetWindowRect(hwnd, &r);
  // Shown once its primary button is on the screen: the backdrop is as white as the panel.
  const RECT button = Dialog(hwnd)->GetDialogButton(kDialogButtonPrimary)->GetPos();
  ASSERT_TRUE(pavoke::testing::WaitForScreenColour(
      "the dialog's button on the screen", r.left + (button.left + button.right) / 2,
      r.top + (button.top + button.bottom) / 2, 0xFF3370FFu, 24));
  auto* root = static_cast<UiLib::CControlUI*>(Dialog(hwnd)->GetPaintManager().GetRoot());
  const SIZE radius = root->GetBorderRound();
  ASSERT_GT(radius.cx, 2);
  const int margin = radius.cx + 8;
  // The shadow is a window of its own, shown after the dialog: on the screen once the pixel
  // beside the top left arc's end is no longer the backdrop's white.
  ASSERT_TRUE(
      pavoke::testing::WaitFor("the dialog's shadow on the screen", std::chrono::seconds(10), [&] {
        const pavoke::testing::ScreenCapture probe(r.left - 1, r.top + radius.cy + 2, 1, 1);
        const uint32_t p = probe.at(0, 0);
        return ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3 < 0xF0;
      }));
  const pavoke::testing::ScreenCapture shot(r.left - margin, r.top - margin,
                                            r.right - r.left + 2 * margin,
                                            r.bottom - r.top + 2 * margin);
  const std::string name = "dialog_corners_" + std::to_string(dpi);
  const auto file = shot.SaveArtefact(name + ".png");
  auto grey = [&](int x, int y) {
    const uint32_t p = shot.at(x - r.left + margin, y - r.top + margin);
    return static_cast<int>(((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3);
  };
  struct Corner {
    const char* what;
    int x, y;    // the window's corner pixel
    int dx, dy;  // towards the window's inside
  };
  const Corner corners[] = {{"top left", r.left, r.top, 1, 1},
                            {"top right", r.right - 1, r.top, -1, 1},
                            {"bottom left", r.left, r.bottom - 1, 1, -1},
                            {"bottom right", r.right - 1, r.bottom - 1, -1, -1}};
  for (const Corner& c : corners) {
    SCOPED_TRACE(c.what);
    // The shadow just outside the straight edge, level with the end of the arc.
    const int beside = grey(c.x - c.dx, c.y + c.dy * (radius.cy + 2));
    EXPECT_LT(beside, 0xF0) << file;
    // The corner of the square outside the arc is shadow, as dark as that beside it.
    EXPECT_LE(std::abs(grey(c.x, c.y) - beside), 12) << file;
    // No pixel of the corner is darker than the shadow: no speck of an unblended arc.
    int darkest = 0xFF;
    for (int i = 0; i < radius.cx; ++i) {
      for (int j = 0; j < radius.cy; ++j)
        darkest = std::min(darkest, grey(c.x + c.dx * i, c.y + c.dy * j));
    }
    EXPECT_GE(darkest, beside - 12) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, DialogCorners, ::testing::Values(96, 192),
                         [](const auto& info) { return std::to_string(info.param); });

INSTANTIATE_TEST_SUITE_P(AlertAndConfirm, DialogLooks,
                         ::testing::Values(Look{0, false, kIconDone, "alert_light", {60, 520}},
                                           Look{0, true, kIconDone, "alert_dark", {400, 520}},
                                           Look{1, false, kIconWarn, "confirm_light", {60, 760}},
                                           Look{1, true, kIconWarn, "confirm_dark", {400, 760}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumo
