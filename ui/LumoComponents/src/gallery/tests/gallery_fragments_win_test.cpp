// The gallery fragments as the engine start-up registers them, each hosted in a real skinned
// window with the engine's shipped package and driven by clicks run through the engine: the
// loading page's percentage, the toast page's toasts, the dialog page's results and modes,
// the icon grid and the layered window.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <typeindex>
#include <vector>

#include "testing/screen_capture_win.h"
#include "testing/wait.h"
#include "ui/LumoComponents/src/layouts/axis_layouts.h"
#include "ui/LumoComponents/src/layouts/overflow_hidden_wrapper.h"
#include "ui/LumoComponents/src/dialogs/common_dialog.h"
#include "ui/LumoComponents/src/toasts/common_toast.h"
#include "ui/LumoComponents/src/gallery/gallery_fragments.h"
#include "ui/LumoComponents/src/icon.h"
#include "ui/LumoComponents/src/indicators/progress_indicators.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/fragment_container_ui.h"
#include "ui/UiLib/Core/layout/fragment_register.h"
#include "ui/UiLib/Core/layout/simple_fragment.h"
#include "ui/UiLib/Core/layout/tab_layout_ui.h"
#include "ui/UiLib/Core/layout/tile_layout_ui.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/LumoComponents/src/dropdown/dropdown_fragments.h"
#include "ui/LumoComponents/src/dropdown/dropdown_text_rich_edit.h"
#include "ui/LumoComponents/src/dropdown/dropdown_window.h"
#include "ui/controls/button.h"
#include "ui/controls/combo/combo.h"
#include "ui/controls/combo/combo_wnd.h"
#include "ui/controls/list/list.h"
#include "ui/controls/image_button.h"
#include "ui/controls/label/label.h"
#include "ui/controls/testing/packaged_skin_window.h"

namespace lumo {
namespace {

using namespace std::chrono_literals;
using pavoke::testing::WaitFor;
using UiLib::testing::SkinWindow;

// Brings the engine's UTF-16 text into narrow strings, which the test framework compares and
// prints readably.
std::string Utf8(const UiLib::CUiString& text) { return text.ToUtf8(); }

// Each registered name makes its own class, whose content is its file in the engine package
// (every file's root is named after the file).
TEST(GalleryFragments, TheEngineStartUpRegistersEachUnderItsClassName) {
  // At 96 DPI the scale is one to one, so sizes in pixels equal the numbers in the code and the
  // layouts.
  UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  // Starting the engine is what fills the registry read below; the test itself registers nothing.
  UiLib::testing::ShippedEngine engine;
  ASSERT_TRUE(engine.HasPackage());
  // CreateContent wants a paint manager; this one has no window behind it.
  UiLib::CPaintManagerUI pm;
  struct Case {
    const char16_t* name;
    std::type_index type;
    // The name of the content's root control, which shows which file was loaded. It differs from
    // the class name for SimpleFragment, ButtonExampleFragment and InputFragment.
    const char16_t* root;
  };
  const Case cases[] = {
      {u"ColorTableFragment", typeid(ColorTableFragment), u"ColorTableFragment"},
      {u"FontTableFragment", typeid(FontTableFragment), u"FontTableFragment"},
      {u"OpacitySupportFragment", typeid(OpacitySupportFragment), u"OpacitySupportFragment"},
      {u"SimpleFragment", typeid(UiLib::SimpleFragment), u"OtherExampleFragment"},
      {u"LayoutExampleFragment", typeid(LayoutExampleFragment), u"LayoutExampleFragment"},
      {u"ButtonExampleFragment", typeid(ButtonExampleFragment), u"CommonButtonsFragment"},
      {u"DialogExampleFragment", typeid(DialogExampleFragment), u"DialogExampleFragment"},
      {u"InputFragment", typeid(InputFragment), u"InputTableFragment"},
      {u"LoadingControlsFragment", typeid(LoadingControlsFragment), u"LoadingControlsFragment"},
      {u"ToastExampleFragment", typeid(ToastExampleFragment), u"ToastExampleFragment"},
      {u"IconExampleFragment", typeid(IconExampleFragment), u"IconExampleFragment"},
  };
  const UiLib::CUiPtrArray& registries = UiLib::CPaintManagerUI::GetFragmentFactories();
  // Asserted and not just expected, because element 0 is read next.
  ASSERT_EQ(registries.GetSize(), 1);
  // The array holds untyped pointers, so this cast relies on the engine storing its
  // FragmentRegister there.
  auto* registry = static_cast<UiLib::FragmentRegister*>(registries[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    UiLib::WindowFragment* fragment = registry->Create(c.name);
    ASSERT_NE(fragment, nullptr);
    // typeid of the object gives its dynamic class, so a name registered for the wrong type shows
    // up here even though Create returns the base class.
    EXPECT_EQ(std::type_index(typeid(*fragment)), c.type);
    // Given to each fragment in turn, but the gallery's classes answer GetLayoutFile with their
    // own fixed file, so it decides the root of SimpleFragment alone.
    fragment->SetAttribute(u"file", u"lumo\\OtherExampleFragment.xml");  // SimpleFragment's
    UiLib::CControlUI* root = fragment->CreateContent(&pm);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Utf8(root->GetName()), Utf8(c.root));
    // No container hosts the fragment or its content here, so the test deletes both, the content
    // first.
    delete root;
    delete fragment;
  }
  EXPECT_EQ(registry->Create(u"FocusTestFragment"), nullptr) << "a file, not a registered class";
}

// A window whose only content is one fragment of the given class.
class GalleryPage : public ::testing::Test {
 protected:
  void SetUp() override { UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
  // A failed ASSERT leaves a test early, so windows that a test noted may still be open. IsWindow
  // passes over those that have closed by themselves, and the pump then works off the messages
  // that the closing left behind.
  void TearDown() override {
    for (HWND hwnd : extra_windows_) {
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
    SkinWindow::Pump();
  }
  // Wraps the fragment in a small window layout, opens it and returns the fragment as a T.
  // `fragment_class` has to be a registered name. Null means that the window did not open, that
  // the container does not hold exactly one fragment, or that the fragment is of another class.
  template <typename T>
  T* Open(const char* fragment_class, POINT at = {60, 80}) {
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand in a
    // function that returns a pointer.
    EXPECT_TRUE(packaged_.HasPackages());
    // Comes before the layout is opened, because the layout names a theme colour, BG_1.
    UiLib::UseDefaultThemeAsGlobal(&app_theme_);
    // The class name is pasted in unescaped between the two halves of the text. The size of 660 by
    // 560 is also what most of the pictures below are taken at.
    const std::string layout =
        std::string(R"(<?xml version="1.0" encoding="utf-8"?><Window size="660,560">)"
                    R"(<VerticalLayout bkcolor="@color:BG_1" inset="28,20,28,20">)"
                    R"(<FragmentContainer name="host"><Fragment class=")") +
        fragment_class + R"("/></FragmentContainer></VerticalLayout></Window>)";
    if (packaged_.Open(layout, at) == nullptr) return nullptr;
    // Kept above other windows, so that pictures taken from the screen show the page. The two
    // zeros are ignored because of SWP_NOSIZE, and the window is not activated.
    SetWindowPos(packaged_.hwnd(), HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    auto* host = static_cast<UiLib::CFragmentContainerUI*>(
        packaged_.window().Find(u"host")->GetInterface(u"FragmentContainer"));
    if (host == nullptr || host->GetFragmentCount() != 1) return nullptr;
    Settle();
    // Checked at run time: a registry that made another class gives null here and the test's
    // ASSERT_NE reports it.
    return dynamic_cast<T*>(host->GetFragmentAt(0));
  }
  // UpdateWindow paints at once instead of waiting for the queue; the pump then handles what the
  // painting or an earlier click posted. Tests call it before they read positions or take a
  // picture.
  void Settle() {
    InvalidateRect(packaged_.hwnd(), nullptr, FALSE);
    UpdateWindow(packaged_.hwnd());
    SkinWindow::Pump();
  }
  template <typename T = UiLib::CControlUI>
  T* Find(const char16_t* name) {
    return packaged_.window().Find<T>(name);
  }
  // The fatal assertion leaves only this helper, so after a missing control the test goes on
  // without the click and its next checks fail too.
  void Click(const char16_t* name) {
    UiLib::CControlUI* control = Find(name);
    ASSERT_NE(control, nullptr) << Utf8(name);
    packaged_.window().Click(control);
  }
  UiLib::CPaintManagerUI* pm() { return &packaged_.window().GetPaintManager(); }

  // Declared before the window, so it is destroyed after it: the theme set as the global one
  // outlives the controls that are painted with it.
  UiLib::Theme app_theme_;
  UiLib::testing::PackagedSkinWindow packaged_;
  // Top-level windows that a test opened besides the page; TearDown destroys those still there.
  std::vector<HWND> extra_windows_;
};

TEST_F(GalleryPage, LoadingPercentageRisesByTenAndWrapsToZeroAfterElevenClicks) {
  auto* page = Open<LoadingControlsFragment>("LoadingControlsFragment");
  ASSERT_NE(page, nullptr);
  std::vector<PictureArcProgressUI*> arcs;
  std::vector<CircleProgressUI*> circles;
  for (const char16_t* name : {u"arcprogress1", u"arcprogress2", u"arcprogress3"}) {
    arcs.push_back(dynamic_cast<PictureArcProgressUI*>(Find(name)));
    ASSERT_NE(arcs.back(), nullptr) << Utf8(name);
  }
  for (const char16_t* name : {u"circleProgress1", u"circleProgress2", u"circleProgress3"}) {
    circles.push_back(dynamic_cast<CircleProgressUI*>(Find(name)));
    ASSERT_NE(circles.back(), nullptr) << Utf8(name);
  }
  EXPECT_EQ(page->GetPercent(), 0);
  // Click 10 reaches 100, click 11 makes 110 and wraps to 0, and click 12 shows that the count
  // starts over from there.
  const int expected[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0, 10};
  for (int click = 0; click < 12; ++click) {
    SCOPED_TRACE(click + 1);
    // The page does not look at the sender, so this button stands for any click on the page.
    Click(u"addProgress");
    EXPECT_EQ(page->GetPercent(), expected[click]);
    for (PictureArcProgressUI* arc : arcs) EXPECT_EQ(arc->GetPercent(), expected[click]);
    for (CircleProgressUI* circle : circles) EXPECT_EQ(circle->GetPercent(), expected[click]);
  }
}

TEST_F(GalleryPage, ToastsOfEveryKindAndCloseAllRemovesThoseStillShown) {
  auto* page = Open<ToastExampleFragment>("ToastExampleFragment");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetIconId(), 1);
  EXPECT_EQ(page->GetDuration(), 500);

  // A timed toast of the default half second goes by itself.
  Click(u"singleTextToast");
  ASSERT_EQ(page->GetToasts().size(), 1u);
  // The page keeps plain pointers. Once the toast may have closed, the pointer is good only for
  // asking IsAlive and must not be followed.
  CommonToast* timed = page->GetToasts()[0];
  EXPECT_TRUE(timed->IsVisible());
  EXPECT_EQ(timed->GetDuration(), 500);
  EXPECT_TRUE(timed->IsCloseTimerRunning());
  // The timer's message arrives only while messages are pumped, so the condition pumps each time
  // it is asked. Five seconds leave ample room for a toast of half a second.
  ASSERT_TRUE(WaitFor("the timed toast to close", 5s, [&] {
    SkinWindow::Pump();
    return !CommonToast::IsAlive(timed);
  }));

  // The toast with a close button stays, shown at once, until closed.
  Click(u"userCloseToast");
  // Two, although the first toast is gone: the page keeps its entry until "closeAllToast" empties
  // the list.
  ASSERT_EQ(page->GetToasts().size(), 2u);
  CommonToast* lasting = page->GetToasts()[1];
  EXPECT_TRUE(lasting->IsUserClose());
  EXPECT_TRUE(lasting->IsVisible());
  EXPECT_FALSE(lasting->IsCloseTimerRunning());
  Click(u"multiTextIconToast");
  ASSERT_EQ(page->GetToasts().size(), 3u);
  CommonToast* queued = page->GetToasts()[2];
  Settle();
  packaged_.Shoot("gallery_toast_page_toasts.png", 660, 560);

  // The one already gone is passed over; the other two are closed.
  Click(u"closeAllToast");
  // The list is emptied within the click, while the toasts themselves take some time to go; hence
  // the wait that follows.
  EXPECT_TRUE(page->GetToasts().empty());
  ASSERT_TRUE(WaitFor("the closed toasts to go", 5s, [&] {
    SkinWindow::Pump();
    return !CommonToast::IsAlive(lasting) && !CommonToast::IsAlive(queued);
  }));
}

// The combos' selections: index 4 of the durations never times out, and "closeAllToast"
// removes such a toast; the icon follows its index.
TEST_F(GalleryPage, TheDurationAndIconCombosSetTheNextToasts) {
  auto* page = Open<ToastExampleFragment>("ToastExampleFragment");
  ASSERT_NE(page, nullptr);
  auto* durations = Find<UiLib::CComboUI>(u"duration_combo");
  auto* icons = Find<UiLib::CComboUI>(u"icon_combo");
  ASSERT_NE(durations, nullptr);
  ASSERT_NE(icons, nullptr);
  // In the order of the combo's items. The value at index 0 equals the page's default.
  const int expected[] = {500, 1000, 2000, 5000, CommonToast::kNoTimeout};
  for (int index = 0; index < 5; ++index) {
    // No messages are pumped between the selection and the check, so the page has to take over the
    // new duration within SelectItem.
    ASSERT_TRUE(durations->SelectItem(index, false));
    EXPECT_EQ(page->GetDuration(), expected[index]) << index;
  }
  ASSERT_TRUE(icons->SelectItem(2, false));
  // Index 2 gives id 3, one more than the index, in step with the page's default id of 1.
  EXPECT_EQ(page->GetIconId(), 3);

  Click(u"singleTextToast");
  ASSERT_EQ(page->GetToasts().size(), 1u);
  CommonToast* lasting = page->GetToasts()[0];
  EXPECT_TRUE(lasting->IsVisible()) << "shown at once";
  EXPECT_FALSE(lasting->IsCloseTimerRunning()) << "no timer: it never times out";
  EXPECT_EQ(lasting->GetDuration(), CommonToast::kNoTimeout);
  // No timer will ever remove this toast, so the page's button has to, or it would outlive the
  // test.
  Click(u"closeAllToast");
  ASSERT_TRUE(WaitFor("the toast to go", 5s, [&] {
    SkinWindow::Pump();
    return !CommonToast::IsAlive(lasting);
  }));
}

// ResultText is static, so no window is needed. The flag and the button are written independently:
// 9 is no button's id and reads as unknown, yet its "true" is kept.
TEST(GalleryDialogResult, NamesTheFlagAndTheButton) {
  const struct {
    bool accepted;
    int button;
    const char* text;
  } cases[] = {
      {true, kDialogButtonPrimary, "true，点击了primary button"},
      {false, kDialogButtonCancel, "false，点击了cancel button"},
      {true, kDialogButtonSecondary, "true，点击了secondary button"},
      {false, kDialogButtonNone, "false，点击了unknown button"},
      {true, 9, "true，点击了unknown button"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(DialogExampleFragment::ResultText(c.accepted, c.button)), c.text);
  }
}

// Adds the dialog page and ways to open, click, await and picture its dialogs. A test sets page_
// first, since OpenBy reads the page's list of dialogs.
class GalleryDialogs : public GalleryPage {
 protected:
  void TearDown() override {
    // Hands the page's dialogs to the base, which destroys those still open. It has to run before
    // the base's TearDown, and page_ is null when the page never opened.
    if (page_ != nullptr) {
      for (HWND hwnd : page_->GetDialogs()) extra_windows_.push_back(hwnd);
    }
    GalleryPage::TearDown();
  }
  // Clicks `sender` and answers the dialog it opened.
  CommonDialog* OpenBy(const char16_t* sender) {
    // The list must grow by exactly one; an opener that does nothing, or opens two, gives null
    // instead of some older dialog.
    const size_t before = page_->GetDialogs().size();
    Click(sender);
    if (page_->GetDialogs().size() != before + 1) return nullptr;
    return CommonDialog::FromWindow(page_->GetDialogs().back());
  }
  // Clicks the middle of a control with the mouse messages that a real click produces: a control
  // from 100 to 180 across and 40 to 72 down is hit at 140, 56. The dialog may be gone on return,
  // so callers take its handle beforehand.
  static void ClickIn(CommonDialog* dialog, UiLib::CControlUI* control) {
    const RECT r = control->GetPos();
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Posted and not sent, so the three messages go through the queue in order and the dialog
    // closes from the message loop, not inside this call.
    PostMessageW(dialog->GetHWND(), WM_MOUSEMOVE, 0, at);
    PostMessageW(dialog->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(dialog->GetHWND(), WM_LBUTTONUP, 0, at);
    SkinWindow::Pump();
  }
  // Waits for both the window and the dialog object registered for it, as the one can vanish
  // before the other.
  bool WaitGone(HWND hwnd) {
    return WaitFor("the dialog to close", 10s, [&] {
      SkinWindow::Pump();
      return !IsWindow(hwnd) && CommonDialog::FromWindow(hwnd) == nullptr;
    });
  }
  std::string Result() { return Utf8(Find(u"result")->GetText()); }
  // What the screen shows of a window once two pictures of it agree (the X server shows what
  // a window drew a little after it drew it).
  static void Shoot(HWND hwnd, const std::string& name) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    std::vector<uint32_t> last, now;
    EXPECT_TRUE(WaitFor("the dialog to stand still on the screen", 10s, [&] {
      SkinWindow::Pump();
      // The picture of the last round moves to `last` and `now` is filled afresh. In the first
      // round `last` is empty and the condition fails, so at least two pictures are compared.
      last = std::move(now);
      const pavoke::testing::ScreenCapture shot(r.left, r.top, r.right - r.left, r.bottom - r.top);
      const auto* pixels = static_cast<const uint32_t*>(shot.view().pixels);
      now.assign(pixels, pixels + size_t(shot.view().width) * shot.view().height);
      return !last.empty() && last == now;
    }));
    // Taken anew once the window stands still; the pictures compared above are only kept as
    // pixels.
    pavoke::testing::ScreenCapture(r.left, r.top, r.right - r.left, r.bottom - r.top)
        .SaveArtefact(name);
  }

  DialogExampleFragment* page_ = nullptr;
};

TEST_F(GalleryDialogs, AButtonOfTheDialogWritesTheResult) {
  page_ = Open<DialogExampleFragment>("DialogExampleFragment");
  ASSERT_NE(page_, nullptr);
  // `text` is the label expected on the button and `result` what the page writes after the click
  // on it. Together the rows use all three buttons and three kinds of dialog.
  const struct {
    const char16_t* opener;
    DialogButtonId button;
    const char* text;
    const char* result;
  } cases[] = {
      {u"openConfirmDialog", kDialogButtonPrimary, "确定", "true，点击了primary button"},
      {u"openConfirmDialogWithIcon", kDialogButtonCancel, "取消", "false，点击了cancel button"},
      {u"openConfirmExtDialog", kDialogButtonSecondary, "稍后", "true，点击了secondary button"},
      {u"openAlertDialog", kDialogButtonPrimary, "确定", "true，点击了primary button"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.opener));
    CommonDialog* dialog = OpenBy(c.opener);
    ASSERT_NE(dialog, nullptr);
    // Read before the click, because the dialog may no longer exist after it.
    const HWND hwnd = dialog->GetHWND();
    // A dialog without this owner could fall behind the page.
    EXPECT_EQ(GetWindow(hwnd, GW_OWNER), packaged_.hwnd());
    EXPECT_TRUE(IsWindowEnabled(packaged_.hwnd())) << "modeless until the mode is changed";
    UiLib::CButtonUI* button = dialog->GetDialogButton(c.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Utf8(button->GetText()), c.text) << "no button stands empty";
    // True for one row only, the dialog with the icon, so a single picture is written.
    if (c.button == kDialogButtonCancel) Shoot(hwnd, "gallery_dialog_with_icon.png");
    ClickIn(dialog, button);
    ASSERT_TRUE(WaitGone(hwnd));
    EXPECT_EQ(Result(), c.result);
  }
}

// The dialogs are left open on purpose: being modeless they do not block the page, so all eight
// pile up and give "closeAllDialog" something to close.
TEST_F(GalleryDialogs, TheOpenersPickTheirTypesAndIcons) {
  page_ = Open<DialogExampleFragment>("DialogExampleFragment");
  ASSERT_NE(page_, nullptr);
  const struct {
    const char16_t* opener;
    const char* layout;
    bool icon;
  } cases[] = {
      {u"openConfirmDialog", "lumo/Dialog/ConfirmDialog.xml", false},
      {u"openAlertDialog", "lumo/Dialog/AlertDialog.xml", false},
      {u"openAlertDialogWithIcon", "lumo/Dialog/AlertDialog.xml", true},
      {u"openConfirmDialogGray", "lumo/Dialog/ConfirmDialog.xml", false},
      {u"openConfirmDialogWithIcon", "lumo/Dialog/ConfirmDialog.xml", true},
      {u"openAlertConfirmDialog", "lumo/Dialog/AlertConfirmDialog.xml", false},
      {u"openConfirmExtDialog", "lumo/Dialog/ConfirmExtDialog.xml", false},
      {u"openAlertConfirmExtDialog", "lumo/Dialog/AlertConfirmExtDialog.xml", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.opener));
    CommonDialog* dialog = OpenBy(c.opener);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Utf8(dialog->GetSkinFile()), c.layout);
    // Asks for the interface only when the control exists, so a layout without an icon gives null
    // instead of a crash.
    auto* icon = static_cast<Icon*>(
        dialog->GetPaintManager().FindControl(u"icon") != nullptr
            ? dialog->GetPaintManager().FindControl(u"icon")->GetInterface(u"Icon")
            : nullptr);
    // Rows marked false make no claim about an icon; only the marked ones have to show one, and
    // the right one.
    if (c.icon) {
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(icon->GetIconId(), kIconDoneCircle);
    }
    char16_t title[64] = {};
    GetWindowTextW(dialog->GetHWND(), title, 64);
    EXPECT_EQ(std::u16string(title), u"测试对话框");
  }
  SkinWindow::Pump();
  // Every dialog still open closes, each with result 1: no button.
  const std::vector<HWND> open = page_->GetDialogs();
  Click(u"closeAllDialog");
  EXPECT_TRUE(page_->GetDialogs().empty());
  for (HWND hwnd : open) ASSERT_TRUE(WaitGone(hwnd));
  // Each closing dialog writes the label again with the same words, so the order in which they
  // close does not matter.
  EXPECT_EQ(Result(), "false，点击了unknown button");
  // A list already closed is empty: a second click closes nothing.
  Click(u"closeAllDialog");
}

TEST_F(GalleryDialogs, ChangeModeMakesTheNextDialogsModal) {
  page_ = Open<DialogExampleFragment>("DialogExampleFragment");
  ASSERT_NE(page_, nullptr);
  EXPECT_FALSE(page_->GetMode());
  Click(u"changeMode");
  EXPECT_TRUE(page_->GetMode());
  // The call returns while the dialog is still open, so being modal here means a disabled owner
  // and not a click handler that blocks until the answer.
  CommonDialog* dialog = OpenBy(u"openConfirmDialog");
  ASSERT_NE(dialog, nullptr);
  const HWND hwnd = dialog->GetHWND();
  EXPECT_FALSE(IsWindowEnabled(packaged_.hwnd())) << "the owner waits for the modal dialog";
  ClickIn(dialog, dialog->GetDialogButton(kDialogButtonPrimary));
  ASSERT_TRUE(WaitGone(hwnd));
  // If the owner stayed disabled, the user could no longer reach the page.
  EXPECT_TRUE(IsWindowEnabled(packaged_.hwnd()));
  EXPECT_EQ(Result(), "true，点击了primary button");
  // The mode is a toggle: a second click goes back to modeless dialogs.
  Click(u"changeMode");
  EXPECT_FALSE(page_->GetMode());
}

TEST_F(GalleryPage, TheIconGridShowsEveryIconWithItsName) {
  auto* page = Open<IconExampleFragment>("IconExampleFragment");
  ASSERT_NE(page, nullptr);
  UiLib::CTileLayoutUI* grid = page->GetGrid();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetCount(), 9) << "every id but 0";
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    // A dynamic cast, since the column answers only the interface names of the box layouts and has
    // none of its own to ask for.
    auto* cell = dynamic_cast<CColumnLayoutUI*>(grid->GetItemAt(i));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetFixedWidth(), 100);
    EXPECT_EQ(cell->GetFixedHeight(), 100);
    EXPECT_EQ(cell->GetMainAxisAlign(), kMainCenter);
    EXPECT_EQ(cell->GetCrossAxisAlign(), kCrossCenter);
    ASSERT_EQ(cell->GetCount(), 2);
    auto* icon = static_cast<Icon*>(cell->GetItemAt(0)->GetInterface(u"Icon"));
    ASSERT_NE(icon, nullptr);
    // Row 0 of the table is the unknown icon, which the page leaves out. So cell 0 shows row 1 and
    // cell 8 shows row 9.
    EXPECT_EQ(icon->GetIconId(), kDialogIcons[i + 1].id);
    auto* name = static_cast<UiLib::CLabelUI*>(cell->GetItemAt(1)->GetInterface(u"Label"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Utf8(name->GetText()), Utf8(kDialogIcons[i + 1].name));
    EXPECT_EQ(name->GetTextStyle(), static_cast<uint32_t>(DT_CENTER));
    // The page sets a fixed height of -1, which the label reports as this mode.
    EXPECT_EQ(name->GetHeightMode(), UiLib::kSizeWrapContent);
  }
  packaged_.Shoot("gallery_icon_page.png", 660, 560);
}

TEST_F(GalleryPage, TheLayoutCombosAlignBothLayoutsAndPickThePage) {
  auto* page = Open<LayoutExampleFragment>("LayoutExampleFragment");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->GetRowLayout(), nullptr);
  ASSERT_NE(page->GetColumnLayout(), nullptr);
  ASSERT_NE(page->GetTabLayout(), nullptr);
  auto* main_axis = Find<UiLib::CComboUI>(u"main_axis_align_combo");
  auto* cross_axis = Find<UiLib::CComboUI>(u"cross_axis_align_combo");
  auto* pages = Find<UiLib::CComboUI>(u"layout_combo");
  ASSERT_NE(main_axis, nullptr);
  ASSERT_NE(cross_axis, nullptr);
  ASSERT_NE(pages, nullptr);
  // The alignment's value serves as the combo's index too, so this also checks that the combo
  // lists the words in the order of the values. Start comes last, so that the position check below
  // finds the row packed at its beginning.
  for (int index : {kMainEnd, kMainSpaceBetween, kMainSpaceEvenly, kMainStart}) {
    ASSERT_TRUE(main_axis->SelectItem(index, false));
    EXPECT_EQ(page->GetRowLayout()->GetMainAxisAlign(), index);
    EXPECT_EQ(page->GetColumnLayout()->GetMainAxisAlign(), index);
  }
  // Ends on start for the same reason.
  for (int index : {kCrossEnd, kCrossStart}) {
    ASSERT_TRUE(cross_axis->SelectItem(index, false));
    EXPECT_EQ(page->GetRowLayout()->GetCrossAxisAlign(), index);
    EXPECT_EQ(page->GetColumnLayout()->GetCrossAxisAlign(), index);
  }
  // The row's first child moves to the row's left once the layout has run again.
  Settle();
  // Read after Settle, because a changed alignment moves the children only when the layout runs.
  const RECT row = page->GetRowLayout()->GetPos();
  EXPECT_EQ(page->GetRowLayout()->GetItemAt(0)->GetPos().left, row.left + 12) << "the inset";
  ASSERT_TRUE(pages->SelectItem(1, false));
  EXPECT_EQ(page->GetTabLayout()->GetCurSel(), 1);
}

// The tab layout's overflow page: the labels that do not fit the row are hidden and the "more"
// indicator stands after the last one shown, inside the wrapper.
TEST_F(GalleryPage, TheOverflowPageHidesWhatDoesNotFitAndShowsItsIndicator) {
  auto* page = Open<LayoutExampleFragment>("LayoutExampleFragment");
  ASSERT_NE(page, nullptr);
  auto* pages = Find<UiLib::CComboUI>(u"layout_combo");
  ASSERT_NE(pages, nullptr);
  // The overflow sample stands on page 1, and its labels are measured once that page is shown and
  // laid out.
  ASSERT_TRUE(pages->SelectItem(1, false));
  Settle();
  auto* wrapper = Find<COverflowHiddenWrapperUI>(u"overflow_demo");
  ASSERT_NE(wrapper, nullptr);
  ASSERT_TRUE(wrapper->IsVisible());
  auto* row = static_cast<UiLib::CContainerUI*>(wrapper->GetItemAt(0)->GetInterface(u"Container"));
  ASSERT_NE(row, nullptr);
  // The indicator is the row's last child and is not counted as a label.
  const int labels = row->GetCount() - 1;
  // Some labels must be hidden, but not all of them. The second condition also makes the first
  // hidden index at least 1, which the look at the label before it further down needs.
  ASSERT_GT(wrapper->GetHiddenCount(), 0);
  ASSERT_LT(wrapper->GetHiddenCount(), labels);
  // Labels are hidden from the end: of 8 labels with 3 hidden, the first hidden one is number 5,
  // and 0 to 4 stay visible.
  EXPECT_EQ(wrapper->GetFirstHiddenIndex(), labels - wrapper->GetHiddenCount());
  const RECT box = wrapper->GetPos();
  for (int i = 0; i < labels; ++i) {
    EXPECT_EQ(row->GetItemAt(i)->IsVisible(), i < wrapper->GetFirstHiddenIndex()) << i;
  }
  UiLib::CControlUI* indicator = row->GetItemAt(labels);
  ASSERT_TRUE(indicator->IsVisible());
  const RECT last = row->GetItemAt(wrapper->GetFirstHiddenIndex() - 1)->GetPos();
  // A right edge lies one past the last pixel, so the indicator may touch the last label but not
  // cover it.
  EXPECT_GT(indicator->GetPos().left, last.right - 1);
  EXPECT_LE(indicator->GetPos().right, box.right);
  packaged_.Shoot("gallery_layout_overflow_page.png", 660, 560);
}

TEST_F(GalleryPage, TheLayoutAndButtonPagesFindTheirControls) {
  auto* layouts = Open<LayoutExampleFragment>("LayoutExampleFragment");
  ASSERT_NE(layouts, nullptr);
  // The page's pointer must be the very control that a search through the whole window finds, not
  // just one of the same type.
  EXPECT_EQ(layouts->GetRowLayout(), Find(u"text_row_layout"));
  EXPECT_EQ(layouts->GetColumnLayout(), Find(u"text_column_layout"));
  ASSERT_NE(layouts->GetTabLayout(), nullptr);
  EXPECT_EQ(layouts->GetTabLayout(), Find(u"selectLayout"));
  // Goes through the fixture's one window object again, so the checks on the layout page are
  // finished before this and its pointer is not used afterwards.
  auto* buttons = Open<ButtonExampleFragment>("ButtonExampleFragment");
  ASSERT_NE(buttons, nullptr);
  ASSERT_NE(buttons->GetImageButton(), nullptr);
  EXPECT_EQ(buttons->GetImageButton(), Find(u"test_image_button"));
}

// Callback for EnumThreadWindows: `found` carries the address of a handle. The first window of the
// class is stored there and FALSE ends the search; with no match the handle is left as it was.
BOOL CALLBACK TakeDemo(HWND hwnd, LPARAM found) {
  char16_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  if (std::u16string(name) != u"LumoDemo") return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

// The layout page's combo opens its list with the shadow every popup of the engine casts,
// its text where the field's text stands.
class GalleryInput : public GalleryPage {
 protected:
  // Carries the question to the enumeration callback and the answer back, as the callback takes a
  // single parameter.
  struct ShadowSearch {
    HWND owner;
    HWND found;
  };
  // Null when the popup has no visible shadow yet, so it can be asked again and again while
  // waiting.
  static HWND ShadowOf(HWND popup) {
    ShadowSearch search{popup, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &GalleryInput::IsShadowOf,
                      reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  static BOOL CALLBACK IsShadowOf(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<ShadowSearch*>(param);
    char16_t name[32] = {};
    GetClassNameW(hwnd, name, 32);
    // Other popups of this thread may have shadows of the same class, so the owner decides whose
    // shadow it is, and a hidden one does not count.
    if (std::u16string(name) == u"basepopupshadow" && IsWindowVisible(hwnd) &&
        GetWindow(hwnd, GW_OWNER) == search->owner) {
      search->found = hwnd;
      return FALSE;
    }
    return TRUE;
  }
};

TEST_F(GalleryInput, TheLayoutComboOpensItsListWithThePopupShadow) {
  auto* page = Open<LayoutExampleFragment>("LayoutExampleFragment");
  ASSERT_NE(page, nullptr);
  auto* combo = Find<UiLib::CComboUI>(u"layout_combo");
  ASSERT_NE(combo, nullptr);
  HWND popup = nullptr;
  // Windows may refuse the request for the foreground, or another program may take it and close
  // the list, so opening is tried up to eight times.
  for (int attempt = 0; attempt < 8 && popup == nullptr; ++attempt) {
    SetForegroundWindow(packaged_.hwnd());
    // The outcome is not checked here: the combo is activated either way, and a failure shows as a
    // missing popup after the last attempt.
    WaitFor("the window in the foreground", 3s, [&] {
      SkinWindow::Pump();
      return GetForegroundWindow() == packaged_.hwnd();
    });
    combo->Activate();
    WaitFor("the combo's list", 3s, [&] {
      SkinWindow::Pump();
      // The drop window is null while the list is closed, so that is tested before its visibility
      // is asked.
      popup = combo->GetDropWindow() != nullptr && IsWindowVisible(*combo->GetDropWindow())
                  ? combo->GetDropWindow()->GetHWND()
                  : nullptr;
      return popup != nullptr;
    });
  }
  ASSERT_NE(popup, nullptr);
  // The shadow is a window of its own and may appear later than the list.
  ASSERT_TRUE(WaitFor("the popup's shadow", 3s, [&] {
    SkinWindow::Pump();
    return ShadowOf(popup) != nullptr;
  }));
  RECT list{};
  GetWindowRect(popup, &list);
  // Just under the list the page is darker than further down, where the shadow has faded.
  const auto shot = packaged_.Shoot("gallery_layout_combo_open.png", 840, 300);
  const ::testing::AssertionResult shaded = [&]() -> ::testing::AssertionResult {
    // A strip 40 pixels wide and 30 high that begins right under the list at its left edge.
    const pavoke::testing::ScreenCapture below(list.left, list.bottom, 40, 30);
    // Both samples lie in column 20, half way across the strip: row 1 is close to the list and row
    // 28 is almost at the strip's end.
    const uint32_t close = below.at(20, 1);
    const uint32_t faded = below.at(20, 28);
    // Compares the lowest byte, one colour channel, and asks for more than 2 steps of difference,
    // so that a tiny variation does not pass as a shadow. With 80 close by and 96 further down, 82
    // is below 96 and it passes.
    if ((close & 0xFF) + 2 < (faded & 0xFF)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << close << " under the list, " << faded;
  }();
  // A failure prints both colours together with what Shoot returned.
  EXPECT_TRUE(shaded) << shot;
  ::SendMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(WaitFor("the list to close", 5s, [&] {
    SkinWindow::Pump();
    return combo->GetDropWindow() == nullptr;
  }));
}

// The input page's edit holds the suggestion factory: typing opens the suggestions under it.

TEST_F(GalleryInput, TypingInTheEditOpensItsSuggestions) {
  auto* page = Open<InputFragment>("InputFragment");
  ASSERT_NE(page, nullptr);
  DropdownTextRichEdit* edit = page->GetDropdownEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit, Find(u"dropdown_edit"));
  // Another program's window taking the foreground closes the drop-down, as it should: the
  // text is typed again then.
  bool opened = false;
  for (int attempt = 0; attempt < 8 && !opened; ++attempt) {
    // Emptied before each attempt; letters left over from a failed one would otherwise make the
    // text "abab" and change the suggestions.
    edit->SetText(u"");
    SetForegroundWindow(packaged_.hwnd());
    edit->SetFocus();
    WaitFor("the window in the foreground", 3s, [&] {
      SkinWindow::Pump();
      return GetForegroundWindow() == packaged_.hwnd();
    });
    packaged_.window().Press('A');
    packaged_.window().Press('B');
    // Read right after the keys, without a wait: the drop-down has to open while the key presses
    // are handled.
    opened = edit->GetDropdownWindow() != nullptr;
  }
  ASSERT_TRUE(opened);
  DropdownWindow* popup = edit->GetDropdownWindow();
  auto* suggestions = dynamic_cast<DropdownTextRichEditFragment*>(popup->GetFragment());
  ASSERT_NE(suggestions, nullptr);
  ASSERT_NE(suggestions->GetResultList(), nullptr);
  ASSERT_EQ(suggestions->GetResultList()->GetCount(), 3);
  // The keys are pressed without Shift, so the suggestion is built from the small letters "ab".
  EXPECT_EQ(Utf8(suggestions->GetResultList()->GetItemAt(0)->GetText()), "[0]ab");
  RECT popup_rect{};
  GetWindowRect(popup->GetHWND(), &popup_rect);
  // The edit's lower left corner in the page's client coordinates; it is turned into screen
  // coordinates to compare it with the popup's window rectangle.
  POINT under{edit->GetPos().left, edit->GetPos().bottom};
  ClientToScreen(packaged_.hwnd(), &under);
  EXPECT_EQ(popup_rect.left, under.x);
  EXPECT_EQ(popup_rect.top, under.y);
  packaged_.Shoot("gallery_input_page_suggestions.png", 660, 560);
  // Kept because the popup object must not be used once the drop-down closes.
  const HWND popup_hwnd = popup->GetHWND();
  // With no text there is nothing to suggest, and the edit is expected to close its drop-down by
  // itself.
  edit->SetText(u"");
  ASSERT_TRUE(WaitFor("the drop-down to close", 5s, [&] {
    SkinWindow::Pump();
    return edit->GetDropdownWindow() == nullptr && !IsWindow(popup_hwnd);
  }));
}

// Works like TakeDemo, for the class of the drop-down windows.
BOOL CALLBACK TakeDropdown(HWND hwnd, LPARAM found) {
  char16_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  if (std::u16string(name) != u"DropdownWindow") return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

TEST_F(GalleryDialogs, OpenDropDownShowsTheTestLayoutUnderTheButtonWithoutTheFocus) {
  page_ = Open<DialogExampleFragment>("DialogExampleFragment");
  ASSERT_NE(page_, nullptr);
  HWND popup = nullptr;
  // A drop-down left over from before would be found after the click as well and make the test
  // pass wrongly, so there must be none yet.
  EnumThreadWindows(GetCurrentThreadId(), &TakeDropdown, reinterpret_cast<LPARAM>(&popup));
  ASSERT_EQ(popup, nullptr);
  Click(u"openDropDown");
  EnumThreadWindows(GetCurrentThreadId(), &TakeDropdown, reinterpret_cast<LPARAM>(&popup));
  ASSERT_NE(popup, nullptr);
  // The test never closes the drop-down, so TearDown has to.
  extra_windows_.push_back(popup);
  EXPECT_TRUE(IsWindowVisible(popup));
  EXPECT_NE(GetForegroundWindow(), popup) << "shown without the focus";
  RECT r{};
  GetWindowRect(popup, &r);
  const RECT button = Find(u"openDropDown")->GetPos();
  POINT under{button.left, button.bottom};
  ClientToScreen(packaged_.hwnd(), &under);
  EXPECT_EQ(r.left, under.x);
  EXPECT_EQ(r.top, under.y);
  // Leads from the handle back to the engine's window object; the dynamic cast gives null if the
  // handle belongs to another class of window.
  auto* window = dynamic_cast<DropdownWindow*>(UiLib::CWindowWnd::FindWindowObject(popup));
  ASSERT_NE(window, nullptr);
  EXPECT_NE(dynamic_cast<SimpleDropdownFragment*>(window->GetFragment()), nullptr);
  EXPECT_EQ(Utf8(window->GetFragment()->GetLayoutFile()), "lumo\\Dropdown\\TestDropdown.xml");
}

// The demonstration window is this thread's window of class "LumoDemo".
HWND FindDemo() {
  // Stays null when the enumeration meets no such window.
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &TakeDemo, reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST_F(GalleryPage, OpenLayerWindowShowsALayeredWindowThatEscapeCloses) {
  // Only the page's existence matters here, so the pointer is not kept.
  ASSERT_NE(Open<OpacitySupportFragment>("OpacitySupportFragment"), nullptr);
  ASSERT_EQ(FindDemo(), nullptr);
  Click(u"openLayerWindow");
  const HWND demo = FindDemo();
  ASSERT_NE(demo, nullptr);
  extra_windows_.push_back(demo);
  EXPECT_TRUE(IsWindowVisible(demo));
  // For a popup window GetParent answers the owner, so null shows that the page does not own the
  // window.
  EXPECT_EQ(GetParent(demo), nullptr);
  EXPECT_NE(GetWindowLongW(demo, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_NE(GetWindowLongW(demo, GWL_STYLE) & WS_POPUP, 0u);
  char16_t title[32] = {};
  GetWindowTextW(demo, title, 32);
  EXPECT_EQ(std::u16string(title), u"LumoDemo");
  RECT r{};
  GetWindowRect(demo, &r);
  // The window was created with default sizes, so this size can only come from its layout file.
  EXPECT_EQ(r.right - r.left, 360) << "the layout's size";
  EXPECT_EQ(r.bottom - r.top, 220);
  SkinWindow::Pump();
  // Over the page, so that the picture shows what the translucent card lets through.
  SetWindowPos(demo, HWND_TOPMOST, 120, 140, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  SkinWindow::Pump();
  packaged_.Shoot("gallery_layered_window.png", 660, 560);

  // A real key message carries the scan code in bits 16 to 23 of lParam and the repeat count in
  // the low bits. With scan code 1 for Escape the value is 0x00010001.
  const UINT scan = MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC);
  PostMessageW(demo, WM_KEYDOWN, VK_ESCAPE, 1 | (scan << 16));
  // The window closes while messages are handled, so the wait pumps them. The object deletes
  // itself then, and only the handle is asked about.
  ASSERT_TRUE(WaitFor("the layered window to close", 10s, [&] {
    SkinWindow::Pump();
    return !IsWindow(demo);
  }));
}

}  // namespace
}  // namespace lumo
