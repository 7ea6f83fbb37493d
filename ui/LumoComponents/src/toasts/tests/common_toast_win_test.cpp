// Toasts over a real skinned window under Wine, with the engine's shipped package: the queue
// of timed toasts on the window's own timer, closing early, the close button, the one-line
// and wrapped layouts, centring, and what the screen shows of a toast.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "testing/wait.h"
#include "ui/LumoComponents/src/toasts/common_toast.h"
#include "ui/LumoComponents/src/icon.h"
#include "ui/LumoComponents/src/toasts/icon_text_toast_fragment.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/controls/label/label.h"
#include "ui/controls/testing/packaged_skin_window.h"

namespace lumo {
namespace {

using namespace std::chrono_literals;
using pavoke::testing::WaitFor;
using UiLib::testing::SkinWindow;

constexpr int kWidth = 440;
constexpr int kHeight = 200;

// The dark form only adds the theme attribute, so both looks hold the same controls. The button
// named "other" is there for the user-close test to click.
std::string Layout(bool dark) {
  return std::string(R"(<?xml version="1.0" encoding="utf-8"?><Window size="440,200" )") +
         (dark ? R"(theme="dark")" : "") +
         R"(><VerticalLayout name="page" bkcolor="@color:BG_1" inset="20,16,20,16">)"
         R"(<Label name="line" height="24" text="设置已同步 Settings synced" font="@font:msyh_12" textcolor="@color:Text_2"/>)"
         R"(<Button name="other" height="24" text="Other"/><Control/>)"
         R"(<HorizontalLayout height="32" childpadding="12"><Control/>)"
         R"(<SecondaryButton name="later" width="72" text="稍后"/>)"
         R"(<SecondaryButton name="danger" width="72" colortype="red" text="删除"/>)"
         R"(<PrimaryButton name="ok" width="72" text="确定"/>)"
         R"(<PrimaryButton name="off" width="72" enabled="false" text="已停用"/>)"
         R"(</HorizontalLayout></VerticalLayout></Window>)";
}

class ToastInWindow : public ::testing::Test {
 protected:
  // The scaler first: the window's paint manager scales the global theme's default font.
  void SetUp() override { UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
  void Open(POINT at, bool dark = false) {
    ASSERT_TRUE(packaged_.HasPackages());
    // The program's own (empty) theme is the global one, over the engine's.
    UiLib::UseDefaultThemeAsGlobal(&app_theme_);
    ASSERT_NE(packaged_.Open(Layout(dark), at), nullptr);
    // Topmost, so that ordinary windows do not cover the pixels a screen shot reads, and without
    // activation. SWP_NOSIZE makes the call ignore the two zeros.
    SetWindowPos(packaged_.hwnd(), HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  }
  UiLib::CPaintManagerUI* pm() { return &packaged_.window().GetPaintManager(); }
  // The alive check comes first and short-circuits: a closed toast may already be deleted, and
  // then IsVisible must not be reached.
  static bool Shown(const CommonToast* toast) {
    return CommonToast::IsAlive(toast) && toast->IsVisible();
  }
  // Pumps the engine's messages; true when the toast is gone.
  static bool Gone(const CommonToast* toast) {
    SkinWindow::Pump();
    return !CommonToast::IsAlive(toast);
  }
  // Searches below the toast, not the whole window, because two toasts can hold parts of the same
  // names. Null when the part is missing or offers no Label interface.
  static UiLib::CLabelUI* Part(CommonToast* toast, const char16_t* name) {
    UiLib::CControlUI* control = toast->GetManager()->FindSubControlByName(toast, name);
    return control != nullptr ? static_cast<UiLib::CLabelUI*>(control->GetInterface(u"Label"))
                              : nullptr;
  }
  // Lays the window out and paints it.
  void Settle() {
    InvalidateRect(packaged_.hwnd(), nullptr, FALSE);
    UpdateWindow(packaged_.hwnd());
    SkinWindow::Pump();
  }

  // Declared before the window and so destroyed after it: this object is handed out as the global
  // theme while the window lives.
  UiLib::Theme app_theme_;
  UiLib::testing::PackagedSkinWindow packaged_;
};

TEST_F(ToastInWindow, TimedToastsShowOneAfterTheOther) {
  Open({40, 600});
  // Taken before the first toast exists, so a slow machine can only lengthen the times measured
  // and the lower bounds below still hold.
  const DWORD start = GetTickCount();
  CommonToast* first = CommonToast::ShowText(pm(), u"已保存", 500);
  CommonToast* second = CommonToast::ShowText(pm(), u"已同步", 500);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Shown(first));
  EXPECT_TRUE(first->IsCloseTimerRunning());
  EXPECT_FALSE(second->IsVisible()) << "the second waits in the window's queue";
  EXPECT_FALSE(second->IsCloseTimerRunning());

  ASSERT_TRUE(WaitFor("the first toast to close", 5s, [&] { return Gone(first); }));
  // Ten milliseconds under the 500 asked for, since GetTickCount advances in coarse steps.
  EXPECT_GE(GetTickCount() - start, 490u);
  EXPECT_TRUE(Shown(second)) << "the second shows the moment the first closes";
  EXPECT_TRUE(second->IsCloseTimerRunning());

  // Its time runs from the first's close, which came before this test saw it: measured from
  // the start, the two times follow each other.
  ASSERT_TRUE(WaitFor("the second toast to close", 5s, [&] { return Gone(second); }));
  // Two runs of 500 ms in a row, less the same 10 ms. Had both toasts been timed from the start,
  // the second could be gone after about 500.
  EXPECT_GE(GetTickCount() - start, 990u);
}

TEST_F(ToastInWindow, ClosingEarlyShowsTheNextAtOnce) {
  Open({40, 600});
  // A minute each, far beyond the 5 s waits, so neither timer ends a toast here and the changes
  // seen come from Close.
  CommonToast* first = CommonToast::ShowText(pm(), u"正在下载词库", 60000);
  CommonToast* second = CommonToast::ShowIconText(pm(), kIconDone, u"下载完成", 60000);
  ASSERT_NE(second, nullptr);
  ASSERT_FALSE(second->IsVisible());
  // Close gives up the toast's place in the queue, which starts the second toast inside this very
  // call; the removal from the parent follows.
  static_cast<IToastBase*>(first)->Close();
  EXPECT_TRUE(Shown(second)) << "at once, before any message runs";
  EXPECT_TRUE(second->IsCloseTimerRunning());
  ASSERT_TRUE(WaitFor("the closed toast to be deleted", 5s, [&] { return Gone(first); }));
  EXPECT_TRUE(Shown(second));
  // A toast with no timeout is not queued: it shows beside the current one and stays.
  CommonToast* lasting = CommonToast::ShowText(pm(), u"常驻", CommonToast::kNoTimeout);
  EXPECT_TRUE(Shown(lasting));
  EXPECT_FALSE(lasting->IsCloseTimerRunning());
}

// Queues are keyed by paint manager. With a single shared queue the second toast would stay hidden
// behind the first for a minute.
TEST_F(ToastInWindow, ToastsOfTwoWindowsRunApart) {
  Open({40, 600});
  UiLib::testing::PackagedSkinWindow other;
  ASSERT_NE(other.Open(Layout(false), {500, 600}), nullptr);
  CommonToast* here = CommonToast::ShowText(pm(), u"这里", 60000);
  CommonToast* there = CommonToast::ShowText(&other.window().GetPaintManager(), u"那里", 60000);
  EXPECT_TRUE(Shown(here));
  EXPECT_TRUE(Shown(there)) << "each window has a queue of its own";
}

TEST_F(ToastInWindow, AUserCloseToastStaysUntilItsCloseButton) {
  Open({40, 600});
  // Show takes the fragment over and deletes it when it fails. The pointer is therefore used again
  // only after the null check, to set the owner, which does not exist any earlier.
  auto* fragment = new IconTextToastFragment(kIconInfo, u"新词库可用，重启输入法后生效",
                                             IconTextToastFragment::kUserClose);
  CommonToast* toast = CommonToast::Show(pm()->GetRoot(), fragment, CommonToast::kNoTimeout, true);
  ASSERT_NE(toast, nullptr);
  fragment->SetOwner(toast);
  EXPECT_FALSE(toast->IsVisible()) << "the caller shows a user-close toast";
  toast->SetVisible(true);
  EXPECT_FALSE(toast->IsCloseTimerRunning());
  Settle();

  // Other controls of the window and of the toast do not close it.
  packaged_.window().Click(packaged_.window().Find(u"other"));
  packaged_.window().Click(Part(toast, u"single_line_content"));
  EXPECT_FALSE(Gone(toast));
  packaged_.Shoot("toast_user_close.png", kWidth, kHeight);

  UiLib::CControlUI* close = pm()->FindSubControlByName(toast, u"close");
  ASSERT_NE(close, nullptr);
  // The click reaches the fragment as a notification, is matched by the sender's name, and ends in
  // Close on the owner set above.
  packaged_.window().Click(close);
  EXPECT_TRUE(WaitFor("the toast to go", 5s, [&] { return Gone(toast); }));
}

TEST_F(ToastInWindow, AShortTextTakesOneLineALongOneWraps) {
  Open({40, 600});
  CommonToast* short_toast = CommonToast::ShowIconText(pm(), kIconDone, u"已复制", 60000);
  UiLib::CLabelUI* single = Part(short_toast, u"single_line_content");
  UiLib::CLabelUI* content = Part(short_toast, u"content");
  ASSERT_NE(single, nullptr);
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(single->IsVisible());
  EXPECT_EQ(single->GetText(), u"已复制");
  EXPECT_FALSE(content->IsVisible());
  auto* icon =
      static_cast<Icon*>(pm()->FindSubControlByName(short_toast, u"icon")->GetInterface(u"Icon"));
  EXPECT_EQ(icon->GetIconId(), kIconDone);
  // Frees the queue, so that the long toast below shows at once instead of waiting behind this
  // one.
  static_cast<IToastBase*>(short_toast)->Close();

  const char16_t kLong[] =
      u"词库更新失败：网络连接已断开，请检查网络设置后重试，或稍后在设置中手动更新词库";
  CommonToast* long_toast = CommonToast::ShowIconText(pm(), kIconError, kLong, 60000);
  single = Part(long_toast, u"single_line_content");
  content = Part(long_toast, u"content");
  EXPECT_FALSE(single->IsVisible());
  EXPECT_TRUE(content->IsVisible());
  EXPECT_EQ(content->GetText(), kLong);
  Settle();
  EXPECT_GE(content->GetHeight(), 2 * 14) << "two lines at least of 14 dp text";
}

TEST_F(ToastInWindow, StaysCentredWhenTheWindowResizes) {
  Open({40, 600});
  CommonToast* toast = CommonToast::ShowIconText(pm(), kIconWarn, u"磁盘空间不足", 60000);
  // Compares the left gap with the right and the top with the bottom. One pixel is allowed because
  // halving drops a remainder: a toast 201 wide in a page of 440 leaves 239, so 119 on the left
  // and 120 on the right. An empty rectangle does not count as centred.
  auto centred = [&] {
    Settle();
    const RECT page = pm()->GetRoot()->GetPos();
    const RECT r = toast->GetPos();
    const int dx = (r.left - page.left) - (page.right - r.right);
    const int dy = (r.top - page.top) - (page.bottom - r.bottom);
    return r.right > r.left && std::abs(dx) <= 1 && std::abs(dy) <= 1;
  };
  EXPECT_TRUE(centred());
  SetWindowPos(packaged_.hwnd(), nullptr, 0, 0, 520, 260, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(WaitFor("the toast centred in the larger window", 5s, centred));
}

class ToastLooks : public ToastInWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(ToastLooks, OnTheScreen) {
  const bool dark = GetParam();
  // The light window covers 600 to 800 down the screen and the dark one starts at 820, so their
  // areas do not overlap.
  Open({40, dark ? 820 : 600}, dark);
  CommonToast* toast =
      CommonToast::ShowIconText(pm(), kIconDone, u"设置已保存 Settings saved", 60000);
  ASSERT_TRUE(Shown(toast));
  Settle();
  const std::string name = dark ? "toast_dark.png" : "toast_light.png";
  const pavoke::testing::ScreenCapture shot = packaged_.Shot(name, kWidth, kHeight);
  const auto file = shot.SaveArtefact(name);
  const RECT r = toast->GetPos();
  EXPECT_GT(r.right - r.left, 100) << file;
  EXPECT_LT(r.right - r.left, 360) << "fitted to its text: " << file;
  // The icon shows its green.
  const RECT icon = pm()->FindSubControlByName(toast, u"icon")->GetPos();
  int green = 0;
  for (int y = icon.top; y < icon.bottom; ++y) {
    for (int x = icon.left; x < icon.right; ++x) {
      const uint32_t p = shot.at(x, y);
      // Green has to stand out while red and blue stay under one common limit. The condition
      // yields 0 or 1, so the sum counts matching pixels.
      green += (p >> 8 & 255) > 150 && (p >> 16 & 255) < 120 && (p & 255) < 120;
    }
  }
  // Over a quarter of the icon's rectangle: an icon of 20 by 20 needs more than 100 green pixels
  // out of 400.
  EXPECT_GT(green, (icon.right - icon.left) * (icon.bottom - icon.top) / 4) << file;
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, ToastLooks, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace lumo
