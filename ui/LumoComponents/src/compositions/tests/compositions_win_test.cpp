// The compositions in a window of the shipped packages: the rich-edit composition's length
// label, clear button and part attributes; the colour field's picker (opened under it, a
// pick shown in its label, no reopening within 500 ms of closing, read from a fake clock);
// and the colour items of a theme in their order, with their texts.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "testing/screen_capture_win.h"
#include "testing/wait.h"
#include "ui/LumoComponents/src/compositions/color_items.h"
#include "ui/LumoComponents/src/dropdown/dropdown_text_rich_edit.h"
#include "ui/LumoComponents/src/compositions/rich_edit_composition.h"
#include "ui/LumoComponents/src/compositions/select_color_composition.h"
#include "ui/LumoComponents/src/compositions/select_color_wnd.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/control_register.h"
#include "ui/UiLib/Core/resources/lumo_engine.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/UiLib/Core/resources/res_package_writer.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/controls/button.h"
#include "ui/controls/label/label.h"
#include "ui/controls/testing/packaged_skin_window.h"
#include "ui/controls/ui_engine.h"

namespace UiLib {
namespace {

using lumo::ColorItemGroup;
using lumo::RichEditComposition;
using lumo::SelectColorComposition;
using pavoke::testing::WaitFor;

constexpr char kEditLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="280,100">
  <Font name="微软雅黑" size="13" default="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="10,10,10,10">
    <RichEditComposition name="limited" height="32" showtextlimit="true"
                         inRichEdit_limittext="20" inLabel_text="昵称"/>
    <RichEditComposition name="clearable" height="32" padding="0,8,0,0" needcancelbutton="true"/>
  </VerticalLayout>
</Window>)";

TEST(RichEditCompositionInWindow, TheLimitLabelCountsTheTextAndTheClearButtonEmptiesIt) {
  testing::PackagedSkinWindow window;
  ASSERT_TRUE(window.HasPackages());
  ASSERT_NE(window.Open(kEditLayout, {980, 190}), nullptr);
  auto* limited = window.window().Find<RichEditComposition>(u"limited");
  ASSERT_NE(limited, nullptr);
  ASSERT_EQ(limited->GetCount(), 1);
  ASSERT_NE(limited->GetRichEdit(), nullptr);
  EXPECT_EQ(limited->GetRichEdit()->GetLimitText(), 20);
  EXPECT_EQ(limited->GetPlaceholder()->GetText(), u"昵称");
  ASSERT_NE(limited->GetLimitTips(), nullptr);
  EXPECT_TRUE(limited->GetLimitTips()->IsVisible());
  EXPECT_EQ(limited->GetLimitTips()->GetText(), u"0/20");
  limited->GetRichEdit()->SetFocus();
  testing::SkinWindow::Pump();
  EXPECT_FALSE(limited->GetPlaceholder()->IsVisible());
  for (UINT key : {'A', 'B', 'C'}) window.window().Press(key);
  EXPECT_EQ(limited->GetRichEdit()->GetText(), u"abc");
  EXPECT_EQ(limited->GetLimitTips()->GetText(), u"3/20");
  window.Shoot("rich_edit_composition.png", 280, 100);

  auto* clearable = window.window().Find<RichEditComposition>(u"clearable");
  ASSERT_NE(clearable, nullptr);
  EXPECT_FALSE(clearable->GetLimitTips()->IsVisible());
  EXPECT_FALSE(clearable->GetCancelButton()->IsVisible());
  clearable->GetRichEdit()->SetFocus();
  testing::SkinWindow::Pump();
  // Shown on focus even while the text is empty.
  EXPECT_TRUE(clearable->GetCancelButton()->IsVisible());
  for (UINT key : {'X', 'Y'}) window.window().Press(key);
  EXPECT_EQ(clearable->GetRichEdit()->GetText(), u"xy");
  window.window().Click(clearable->GetCancelButton());
  EXPECT_EQ(clearable->GetRichEdit()->GetText(), u"");
  EXPECT_TRUE(clearable->GetPlaceholder()->IsVisible());
  EXPECT_FALSE(clearable->GetCancelButton()->IsVisible());
}

constexpr char kColorLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,60">
  <Font name="微软雅黑" size="13" default="true"/>
  <HorizontalLayout bkcolor="#FFFFFFFF" inset="10,10,10,10">
    <SelectColorComposition name="plain" width="120" height="32"/>
    <SelectColorComposition name="bk" width="120" height="32" padding="20,0,0,0"
                            selectBkColor="true" selectWndBkColor="#FFF5F6F7"/>
  </HorizontalLayout>
</Window>)";

DWORD g_now = 0;
DWORD FakeNow() { return g_now; }

class ColorFieldInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.HasPackages());
    ASSERT_NE(window_.Open(kColorLayout, {970, 190}), nullptr);
    SetWindowPos(window_.hwnd(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  SelectColorComposition* Field(const char16_t* name) {
    return window_.window().Find<SelectColorComposition>(name);
  }
  // Sent, not posted: the click's handling runs before any other message, so another
  // program's window cannot close the picker before the caller looks.
  void ClickButton(SelectColorComposition* field) {
    const RECT r = field->FindPart(u"SelectColor_clickBtn")->GetPos();
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(window_.hwnd(), WM_MOUSEMOVE, 0, at);
    SendMessageW(window_.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window_.hwnd(), WM_LBUTTONUP, 0, at);
  }
  // The picker after a click; the click is tried again (past the reopening pause, on the
  // fake clock) when another program's window took the focus and so closed the picker.
  lumo::SelectColorWnd* OpenPicker(SelectColorComposition* field) {
    field->SetTickSource(&FakeNow);
    for (int attempt = 0; attempt < 3; ++attempt) {
      SetForegroundWindow(window_.hwnd());
      testing::SkinWindow::Pump();
      g_now += 1000;
      ClickButton(field);
      if (field->GetColorWnd() != nullptr) return field->GetColorWnd();
    }
    return nullptr;
  }
  // Open and on the screen. No message is run between this and the caller's next pump, so the
  // picker cannot go before then.
  lumo::SelectColorWnd* OpenShownPicker(SelectColorComposition* field) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      lumo::SelectColorWnd* picker = OpenPicker(field);
      if (picker == nullptr) continue;
      const HWND hwnd = picker->GetHWND();
      WaitFor("the picker on the screen", std::chrono::milliseconds(3000), [&] {
        testing::SkinWindow::Pump();
        return !IsWindow(hwnd) || IsWindowVisible(hwnd);
      });
      if (field->GetColorWnd() == picker && IsWindowVisible(hwnd)) return picker;
    }
    return nullptr;
  }
  // A click at the middle of a control of the picker, run until the picker is gone.
  ::testing::AssertionResult ClickInPicker(SelectColorComposition* field,
                                           lumo::SelectColorWnd* picker, CControlUI* control) {
    const RECT r = control->GetPos();
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(picker->GetHWND(), WM_MOUSEMOVE, 0, at);
    PostMessageW(picker->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(picker->GetHWND(), WM_LBUTTONUP, 0, at);
    return WaitPickerGone(field);
  }
  ::testing::AssertionResult WaitPickerGone(SelectColorComposition* field) {
    return WaitFor("the picker to close", std::chrono::milliseconds(3000), [&] {
      testing::SkinWindow::Pump();
      return field->GetColorWnd() == nullptr;
    });
  }
  testing::PackagedSkinWindow window_;
};

TEST_F(ColorFieldInWindow, APickIsShownAndTheClosingClickCannotReopenWithin500Ms) {
  SelectColorComposition* field = Field(u"plain");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->FindPart(u"SelectColor_textContain")->IsVisible());
  EXPECT_FALSE(field->FindPart(u"SelectColor_textContainBk")->IsVisible());
  g_now = 100000;
  lumo::SelectColorWnd* picker = OpenShownPicker(field);
  ASSERT_NE(picker, nullptr);
  HWND hwnd = picker->GetHWND();
  EXPECT_FALSE(field->FindPart(u"SelectColor_clickImg_Down")->IsVisible());
  EXPECT_TRUE(field->FindPart(u"SelectColor_clickImg_Up")->IsVisible());
  // Under the button, 5 px down; "transparent" only in background mode.
  CControlUI* button = field->FindPart(u"SelectColor_clickBtn");
  POINT anchor{button->GetPos().left, button->GetPos().bottom};
  ClientToScreen(window_.hwnd(), &anchor);
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  EXPECT_EQ(frame.left, anchor.x);
  EXPECT_EQ(frame.top, anchor.y + 5);
  ASSERT_NE(picker->GetPaintManager().FindControl(u"transparentBtn"), nullptr);
  EXPECT_FALSE(picker->GetPaintManager().FindControl(u"transparentBtn")->GetParent()->IsVisible());
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  testing::SkinWindow::Pump();
  GdiFlush();
  RECT field_frame{};
  GetWindowRect(window_.hwnd(), &field_frame);
  EXPECT_TRUE(pavoke::testing::WaitForWindowOnScreen("the colour field", window_.hwnd(),
                                                     field_frame.right - field_frame.left,
                                                     field_frame.bottom - field_frame.top));
  EXPECT_TRUE(pavoke::testing::WaitForWindowOnScreen(
      "the colour popup", hwnd, frame.right - frame.left, frame.bottom - frame.top));
  pavoke::testing::ScreenCapture(field_frame.left, field_frame.top, 300,
                                 frame.bottom - field_frame.top + 4)
      .SaveArtefact("color_picker_open.png");

  // The sixth swatch of the second row (#FF3370FF) is picked; on a picker opened anew when
  // another program's window took the focus and so closed it first.
  for (int attempt = 0; attempt < 5 && field->GetChosenColor().Resolve() != 0xFF3370FFu;
       ++attempt) {
    testing::SkinWindow::Pump();
    if (field->GetColorWnd() == nullptr) picker = OpenShownPicker(field);
    ASSERT_NE(picker, nullptr);
    CControlUI* all_control = picker->GetPaintManager().FindControl(u"allLayout");
    ASSERT_NE(all_control, nullptr);
    auto* all = static_cast<CContainerUI*>(all_control->GetInterface(u"Container"));
    auto* cell = static_cast<CContainerUI*>(all->GetItemAt(11)->GetInterface(u"Container"));
    ASSERT_TRUE(ClickInPicker(field, picker, cell->GetItemAt(0)));
  }
  EXPECT_EQ(field->GetChosenColor().Resolve(), 0xFF3370FFu);
  EXPECT_EQ(field->FindPart(u"SelectColor_textColorLabel")->GetBkColor().Resolve(), 0xFF3370FFu);
  EXPECT_TRUE(field->FindPart(u"SelectColor_clickImg_Down")->IsVisible());
  EXPECT_FALSE(field->FindPart(u"SelectColor_clickImg_Up")->IsVisible());

  // 500 ms after the close and not one more: nothing opens.
  g_now += 500;
  ClickButton(field);
  EXPECT_EQ(field->GetColorWnd(), nullptr);
  g_now += 1;
  ClickButton(field);
  ASSERT_NE(field->GetColorWnd(), nullptr);
  field->GetColorWnd()->Close(1);
  ASSERT_TRUE(WaitPickerGone(field));
}

TEST_F(ColorFieldInWindow, InBackgroundModeTransparentIsOfferedAndShowsTheTextLabelsBackground) {
  SelectColorComposition* field = Field(u"bk");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->IsBackgroundMode());
  EXPECT_EQ(field->GetStartColor().Resolve(), 0xFFF5F6F7u);
  EXPECT_FALSE(field->FindPart(u"SelectColor_textContain")->IsVisible());
  EXPECT_TRUE(field->FindPart(u"SelectColor_textContainBk")->IsVisible());
  // A colour first, so that the pick of "transparent" shows.
  field->OnColorSelected(ThemeColorValue(0xFF123456u));
  for (int attempt = 0; attempt < 5 && field->GetChosenColor().Resolve() != 0; ++attempt) {
    lumo::SelectColorWnd* picker = OpenShownPicker(field);
    ASSERT_NE(picker, nullptr);
    CPaintManagerUI& pm = picker->GetPaintManager();
    CControlUI* transparent = pm.FindControl(u"transparentBtn");
    ASSERT_NE(transparent, nullptr);
    EXPECT_TRUE(transparent->GetParent()->IsVisible());
    EXPECT_EQ(pm.FindControl(u"allLayout")->GetBkColor().Resolve(), 0xFFF5F6F7u);
    ASSERT_TRUE(ClickInPicker(field, picker, transparent));
  }
  EXPECT_EQ(field->GetChosenColor().Resolve(), 0u);
  EXPECT_EQ(field->FindPart(u"SelectColor_textColorLabelBk")->GetBkColor(),
            field->FindPart(u"SelectColor_textLabelBk")->GetBkColor());
}

BOOL CALLBACK FindDialog(HWND w, LPARAM out) {
  char16_t name[16] = {};
  GetClassNameW(w, name, 16);
  if (std::u16string(name) == u"#32770" && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
  }
  return TRUE;
}

struct DialogAnswer {
  HWND owner;
  HWND picker;
  std::atomic<bool> picker_disabled{false};
  std::atomic<bool> dialog_seen{false};
  std::atomic<bool> give_up{false};
};

// Waits for the colour dialog of the owner's thread, notes whether the picker is disabled,
// and presses OK.
DWORD WINAPI AnswerDialog(void* param) {
  auto* a = static_cast<DialogAnswer*>(param);
  for (int i = 0; i < 500 && !a->give_up; ++i) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetWindowThreadProcessId(a->owner, nullptr), &FindDialog,
                      reinterpret_cast<LPARAM>(&dialog));
    if (dialog != nullptr) {
      a->picker_disabled = !IsWindowEnabled(a->picker);
      a->dialog_seen = true;
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      return 0;
    }
    Sleep(20);  // polling another thread's windows: there is no event to wait on
  }
  return 0;
}

// "More colours" runs the system colour dialog over the picker, which stays disabled until it
// ends; its OK hands the dialog's colour on as opaque ARGB and closes the picker.
TEST_F(ColorFieldInWindow, TheSystemDialogsColourIsPickedAndClosesThePicker) {
  SelectColorComposition* field = Field(u"plain");
  ASSERT_NE(field, nullptr);
  DialogAnswer answer{window_.hwnd(), nullptr};
  // Tried again when another program's window closed the picker before the click.
  for (int attempt = 0; attempt < 5 && !answer.dialog_seen; ++attempt) {
    lumo::SelectColorWnd* picker = OpenShownPicker(field);
    ASSERT_NE(picker, nullptr);
    answer.picker = picker->GetHWND();
    answer.give_up = false;
    CControlUI* more = picker->GetPaintManager().FindControl(u"moreBtn");
    ASSERT_NE(more, nullptr);
    // The dialog runs its own loop on this thread: a thread of Wine's answers it.
    HANDLE thread = CreateThread(nullptr, 0, &AnswerDialog, &answer, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    const bool closed = ClickInPicker(field, picker, more);
    if (!answer.dialog_seen) answer.give_up = true;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    ASSERT_TRUE(closed);
  }
  EXPECT_TRUE(answer.dialog_seen);
  EXPECT_TRUE(answer.picker_disabled);
  EXPECT_EQ(field->GetChosenColor().Resolve(), 0xFF000000u);
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ColorItems, AGroupShowsTheThemesVariantsInTheirOrderWithTheirTexts) {
  constexpr char kTheme[] = R"xml(<Theme>
  <Color id="Brand(-1)" color="#FF1F2329" opacity="0.5"/>
  <Color id="Brand" color="#FF07C160"/>
  <Color id="Brand(+1)" color="#FF3370FF"/>
  <Color id="Mixed" color="#FFFFFFFF" blendcolor="#FF000000" blendopacity="0.2"/>
  <Color id="Other(+1)" color="#FF000000"/></Theme>)xml";
  zp::PackageWriter writer;
  ASSERT_TRUE(writer.AddFile(u"theme.xml", Bytes(kTheme), false));
  const std::vector<uint8_t> package = writer.Finish();
  ResLoaderTKZ loader(package.data(), package.size());
  ASSERT_NE(StartUiEngine(GetModuleHandleW(nullptr), &loader), nullptr);
  Theme theme;
  ASSERT_TRUE(theme.Load(CUiString(u"theme.xml")));
  UseDefaultThemeAsGlobal(&theme);
  {
    ColorItemGroup group;
    group.SetAttribute(u"textcolor", u"#FF646A73");
    group.SetAttribute(u"coloridbase", u"Brand");
    std::vector<std::string> texts;
    for (int i = 0; i < group.GetCount(); ++i) {
      auto* item = static_cast<lumo::ColorLabelItem*>(group.GetItemAt(i));
      texts.push_back(item->GetText().ToUtf8());
      EXPECT_EQ(item->GetTextColor().Resolve(), 0xFF646A73u);
      EXPECT_EQ(item->GetTextPadding().left, 5);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Brand:#ff07c160", "Brand(+1):#ff3370ff",
                                               "Brand(-1):50% #ff1f2329"}));
    EXPECT_EQ(group.GetItemAt(0)->GetBkColor().Resolve(), 0xFF07C160u);
    // A second base appends; a base the theme lacks adds nothing of its own.
    group.SetAttribute(u"coloridbase", u"Other");
    ASSERT_EQ(group.GetCount(), 4);
    EXPECT_EQ(group.GetItemAt(3)->GetText(), u"Other(+1):#ff000000");

    lumo::ColorLabelItem mixed;
    mixed.SetAttribute(u"colorid", u"Mixed");
    EXPECT_EQ(mixed.GetText(), u"Mixed:#ffffffff (+20% #ff000000)");
    lumo::ColorLabelItem unknown;
    unknown.SetColorId(CUiString(u"Nowhere"));
    EXPECT_EQ(unknown.GetText(), u"Nowhere:");
  }
  UseDefaultThemeAsGlobal(nullptr);
  StopUiEngine();
}

TEST(LumoCompositionTags, TheRegistryMakesEachClass) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  LumoEngine* engine = StartUiEngine(GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(engine, nullptr);
  ControlRegister* registry = engine->GetControlRegister();
  ASSERT_NE(registry, nullptr);
  std::unique_ptr<CControlUI> edit(registry->Create(u"DropdownTextRichEdit"));
  EXPECT_NE(dynamic_cast<lumo::DropdownTextRichEdit*>(edit.get()), nullptr);
  std::unique_ptr<CControlUI> rich(registry->Create(u"RichEditComposition"));
  EXPECT_NE(dynamic_cast<RichEditComposition*>(rich.get()), nullptr);
  EXPECT_EQ(std::u16string(rich->GetClass()), u"RichEditComposition");
  std::unique_ptr<CControlUI> color(registry->Create(u"SelectColorComposition"));
  EXPECT_NE(dynamic_cast<SelectColorComposition*>(color.get()), nullptr);
  EXPECT_EQ(std::u16string(color->GetClass()), u"CompositionBoxUI");
  std::unique_ptr<CControlUI> group(registry->Create(u"ColorItemGroup"));
  EXPECT_NE(dynamic_cast<ColorItemGroup*>(group.get()), nullptr);
  std::unique_ptr<CControlUI> item(registry->Create(u"ColorLabelItem"));
  EXPECT_NE(dynamic_cast<lumo::ColorLabelItem*>(item.get()), nullptr);
  StopUiEngine();
}

}  // namespace
}  // namespace UiLib
