// The gallery window under Wine with the engine's shipped package, driven by the real pointer
// (SendInput): each tab clicked in turn shows its fragment's page, whose screen picture is
// written under the artefacts and compared with its reference in references/, the loading
// rings included (their animation stands still at its start). Run with
// PAVOKE_UPDATE_REFERENCES=1 to write the references anew from the pictures taken.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "testing/mouse_input_win.h"
#include "testing/reference_image.h"
#include "testing/screen_capture_win.h"
#include "testing/wait.h"
#include "tools/lumo_gallery/gallery_window.h"
#include "ui/UiLib/Animation/animation.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/fragment_pager_ui.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/controls/tab_list/tab_list.h"
#include "ui/controls/testing/engine_pump.h"
#include "ui/controls/testing/shadow_test_support.h"

namespace lumo_gallery {
namespace {

using namespace std::chrono_literals;
using pavoke::testing::PixelView;
using pavoke::testing::SendMouse;
using pavoke::testing::WaitFor;

// Where the window stands: the tests of this program run alone, so the place only has to
// keep the whole window and its shadow on the screen.
constexpr POINT kAt{40, 40};
// Where the pointer waits while a page is shot: off the window, so that nothing is hot.
constexpr POINT kAway{1200, 980};

using UiLib::testing::PumpEngine;

struct Page {
  const char16_t* tab;
  const char* picture;
  // A button of the page clicked this many times before the picture, and no other.
  const char16_t* button = nullptr;
  int clicks = 0;
};

const Page kPages[] = {
    {u"tab_icons", "icons"},
    {u"tab_toasts", "toasts"},
    // The progress indicators at 40 %.
    {u"tab_loading", "loading", u"addProgress", 4},
    {u"tab_input", "input"},
    {u"tab_dialogs", "dialogs"},
    {u"tab_buttons", "buttons"},
    {u"tab_layouts", "layouts"},
    {u"tab_others", "others"},
    {u"tab_opacity", "opacity"},
    {u"tab_fonts", "fonts"},
    {u"tab_colors", "colors"},
};

// Counts the clicks the window hears, its fragments' among them.
class CountingGallery : public GalleryWindow {
 public:
  CountingGallery() : GalleryWindow(false) {}
  void Notify(UiLib::UiNotification& msg) override {
    if (msg.sType == u"click") ++clicks;
    GalleryWindow::Notify(msg);
  }
  int clicks = 0;
};

// The window's animation clock jumps whole turns of the loading rings at every reading: every
// animation of a set length is over at its next tick and the rings stand at their start angle,
// so that two pictures of a page agree and match the reference.
uint64_t WholeTurns() {
  static uint64_t now = 0;
  return now += 100 * 800;
}

const UiLib::CPaintManagerUI::AnimationManagerMaker kFrozenRings{
    []() -> UiLib::AnimationManager* { return new UiLib::AnimationManager(WholeTurns); },
    [](UiLib::AnimationManager* manager) { delete manager; }};

class GalleryLooks : public ::testing::Test {
 protected:
  void SetUp() override {
    UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    ASSERT_TRUE(engine_.HasPackage());
    UiLib::CPaintManagerUI::SetAnimationManagerMaker(&kFrozenRings);
    UiLib::UseDefaultThemeAsGlobal(&app_theme_);
    GetCursorPos(&pointer_before_);
    SendMouse(kAway, 0);
    window_ = new CountingGallery;
    hwnd_ =
        window_->Create(nullptr, u"Lumo 组件库", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 0, 0);
    ASSERT_NE(hwnd_, nullptr);
    SetWindowPos(hwnd_, HWND_TOPMOST, kAt.x, kAt.y, 0, 0, SWP_NOSIZE);
    PumpEngine();
  }
  void TearDown() override {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    PumpEngine();
    SendMouse(pointer_before_, 0);
    UiLib::UseDefaultThemeAsGlobal(nullptr);
    UiLib::InstallAnimationManagerMaker();
  }

  // The control's centre on the screen.
  POINT ScreenCentre(UiLib::CControlUI* control) const {
    const RECT r = control->GetPos();
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    return p;
  }
  void RealClick(UiLib::CControlUI* control) {
    const POINT at = ScreenCentre(control);
    SendMouse(at, 0);
    SendMouse(at, MOUSEEVENTF_LEFTDOWN);
    SendMouse(at, MOUSEEVENTF_LEFTUP);
  }
  // The pointer off the window, once the window has seen it leave (Wine tells of the leave a
  // little after the move), so that nothing is hot.
  ::testing::AssertionResult PointerAway() {
    SendMouse(kAway, 0);
    return WaitFor("the pointer to leave the window", 10s, [&] {
      PumpEngine();
      return window_->GetPaintManager().GetHoverControl() == nullptr;
    });
  }
  // The client area as the screen shows it.
  std::vector<uint32_t> Shot(RECT* client_on_screen) {
    RECT client{};
    GetClientRect(hwnd_, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    *client_on_screen = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    const pavoke::testing::ScreenCapture capture(origin.x, origin.y, client.right, client.bottom);
    std::vector<uint32_t> pixels(static_cast<size_t>(client.right) * client.bottom);
    for (int y = 0; y < client.bottom; ++y) {
      for (int x = 0; x < client.right; ++x)
        pixels[size_t(y) * client.right + x] = capture.at(x, y);
    }
    return pixels;
  }

  UiLib::testing::ShippedEngine engine_;
  UiLib::Theme app_theme_;
  CountingGallery* window_ = nullptr;
  HWND hwnd_ = nullptr;
  POINT pointer_before_{};
};

TEST_F(GalleryLooks, EachTabClickedShowsItsPageAsItsReference) {
  UiLib::CTabListUI* tabs = window_->GetTabs();
  UiLib::CFragmentPagerUI* pages = window_->GetPages();
  ASSERT_NE(tabs, nullptr);
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(tabs->GetCount(), static_cast<int>(std::size(kPages)));
  ASSERT_EQ(pages->GetFragmentCount(), static_cast<int>(std::size(kPages)));
  // Each tab after the first, then the first again, so that every page is shown by a click.
  std::vector<int> order;
  for (int i = 1; i < static_cast<int>(std::size(kPages)); ++i) order.push_back(i);
  order.push_back(0);
  for (int index : order) {
    const Page& page = kPages[index];
    SCOPED_TRACE(page.picture);
    UiLib::CControlUI* tab = window_->GetPaintManager().FindControl(page.tab);
    ASSERT_NE(tab, nullptr);
    RealClick(tab);
    UiLib::WindowFragment* fragment = pages->GetFragmentAt(index);
    ASSERT_NE(fragment, nullptr);
    ASSERT_TRUE(WaitFor("the tab's page", 10s, [&] {
      PumpEngine();
      return tabs->GetCurSel() == index && fragment->GetRoot() != nullptr &&
             fragment->GetRoot()->IsVisible();
    }));
    for (int other = 0; other < pages->GetFragmentCount(); ++other) {
      UiLib::CControlUI* root = pages->GetFragmentAt(other)->GetRoot();
      if (other != index && root != nullptr) {
        EXPECT_FALSE(root->IsVisible()) << other;
      }
    }
    int clicked = 0;
    if (page.button != nullptr) {
      UiLib::CControlUI* button = window_->GetPaintManager().FindControl(page.button);
      ASSERT_NE(button, nullptr);
      // Each click waits for its "click": the next one must not make a double click.
      window_->clicks = 0;
      for (int i = 0; i < page.clicks; ++i) {
        RealClick(button);
        ASSERT_TRUE(WaitFor("the button's click", 10s, [&] {
          PumpEngine();
          return window_->clicks == i + 1;
        }));
        ASSERT_TRUE(PointerAway());
        ++clicked;
      }
    }
    EXPECT_EQ(clicked, page.clicks);
    ASSERT_TRUE(PointerAway());
    // The X server shows what the window drew a little later: wait until two pictures agree.
    RECT on_screen{};
    std::vector<uint32_t> last;
    std::vector<uint32_t> shot;
    ASSERT_TRUE(WaitFor("the page to stand still on the screen", 10s, [&] {
      PumpEngine();
      last = std::move(shot);
      shot = Shot(&on_screen);
      return !last.empty() && last == shot;
    }));
    const std::string name = std::string("gallery_") + page.picture;
    pavoke::testing::ScreenCapture(on_screen.left, on_screen.top, on_screen.right - on_screen.left,
                                   on_screen.bottom - on_screen.top)
        .SaveArtefact(name + ".png");
    const PixelView view{shot.data(), int(on_screen.right - on_screen.left),
                         int(on_screen.bottom - on_screen.top),
                         size_t(on_screen.right - on_screen.left) * 4};
    // Text edges move a little with the font's version.
    EXPECT_TRUE(pavoke::testing::MatchesReference(view,
                                                  std::filesystem::path(PAVOKE_SOURCE_DIR) /
                                                      "tools/lumo_gallery/tests/references" /
                                                      (name + ".png"),
                                                  24, 0.005));
  }
}

}  // namespace
}  // namespace lumo_gallery
