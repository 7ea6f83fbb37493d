/*
 * Opens real shadowed pop-ups on the desktop and checks the shadow's image on screen, closing, the
 * caption bar and how the shadow follows a move. The fixture installs an in-memory skin package as
 * the resource loader, and Open() builds windows from it that delete themselves, so a test keeps
 * the HWND for what it checks after closing. Closes and final messages are counted in globals,
 * which outlive the windows. The image tests take a sample with Behind() before they show the
 * window and hand it to ExpectPaintedImage().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/resources/res_package_writer.h"
#include "ui/controls/shadow/shadow_wnd.h"
#include "ui/controls/testing/shadow_test_support.h"

namespace UiLib {
namespace {

using testing::ShippedEngine;

int g_closes = 0;
int g_finals = 0;

// Topmost, small, each test at its own place, away from the other tests' windows (at the
// origin, or at (900, 700)) and the pointer (at the centre): they share the display.
constexpr int kX = 1120;
constexpr int kWidth = 100, kHeight = 60;

// Reads its skin from the fixture's package and tallies WM_CLOSE, posted or sent, and the final
// message before handing both on to ShadowWnd.
class TestShadowWnd : public ShadowWnd {
 public:
  TestShadowWnd(bool with_shadow, int y) : ShadowWnd(with_shadow) {
    preset_x_ = kX;
    preset_y_ = y;
  }
  const char16_t* GetWindowClassName() const override { return u"ShadowWndTest"; }
  CUiString GetSkinFolder() override { return CUiString(); }
  CUiString GetSkinFile() override { return CUiString(u"shadow_wnd_test.xml"); }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_CLOSE) ++g_closes;
    return ShadowWnd::HandleMessage(msg, wparam, lparam);
  }
  void OnFinalMessage(HWND hwnd) override {
    ++g_finals;
    ShadowWnd::OnFinalMessage(hwnd);
  }
  void SetReenableWindow(HWND hwnd) { reenable_window_ = hwnd; }
};

// A layout that does not build would show a message box and wait.
int FailOnMessageBox(HWND, const char16_t* text, const char16_t*, UINT) {
  // ADD_FAILURE records the failure without leaving the function, so the caller still gets IDOK
  // and the run goes on.
  ADD_FAILURE() << "message box: " << CUiString(text).ToUtf8();
  return IDOK;
}

// Empties the thread's queue and returns without waiting. Posted messages need it; those sent
// within the thread are handled before SendMessageW returns.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

class ShadowWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.HasPackage());
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    WindowImplBase::SetMessageBoxForTest(&FailOnMessageBox);
    zp::PackageWriter writer;
    ASSERT_TRUE(writer.AddFile(u"shadow_wnd_test.xml",
                               Text(R"(<Window><VerticalLayout>)"
                                    R"(<Button name="closebtn" width="20" height="20"/>)"
                                    R"(</VerticalLayout></Window>)"),
                               false));
    package_ = writer.Finish();
    loader_ = std::make_unique<ResLoaderTKZ>(package_.data(), package_.size());
    SetResLoader(loader_.get());
    g_closes = g_finals = 0;
  }
  void TearDown() override {
    SetResLoader(nullptr);
    WindowImplBase::SetMessageBoxForTest(nullptr);
  }

  // Made on the heap: the window deletes itself.
  TestShadowWnd* Open(bool with_shadow, int y, bool activatable = true) {
    auto* window = new TestShadowWnd(with_shadow, y);
    // Has to come before Create(): ShadowOwner looks at WS_EX_NOACTIVATE while it handles
    // WM_CREATE and not again.
    if (!activatable) window->SetNoActivate();
    // The window lands at preset_x_ and preset_y_, not at the zeros given here.
    EXPECT_NE(window->Create(nullptr, u"shadowed", WS_POPUP, WS_EX_TOPMOST, 0, 0, kWidth, kHeight),
              nullptr);
    return window;
  }

  ShippedEngine engine_;
  // Members are destroyed in reverse order of declaration, so the loader goes before the bytes it
  // was made from.
  std::vector<uint8_t> package_;
  std::unique_ptr<ResLoaderTKZ> loader_;
};

// The active image's premultiplied pixel one pixel left of the window, half-way down, or
// the inactive one's, composited over what lay there before the window showed, as the
// screen shows the layered shadow. Read without pumping: a real activation change from the
// other tests' windows on the shared display would otherwise race with the synthetic one.
uint32_t Behind(TestShadowWnd* window) {
  const RECT r = window->GetWindowRect();
  // Sets the alpha byte, so that the sample counts as an opaque backdrop. For a window at y 340
  // the point read is (1119, 370).
  return testing::ScreenPixel(r.left - 1, (r.top + r.bottom) / 2) | 0xFF000000u;
}

void ExpectPaintedImage(TestShadowWnd* window, int expected_image, uint32_t behind) {
  const RECT r = window->GetWindowRect();
  const CImage& image = window->GetShadowOwner()->GetBorder()->GetImage(expected_image);
  // The shadow starts 20 pixels left of the window, so the screen column just beside the window is
  // column 19 of the shadow.
  const uint32_t want = testing::Composited(
      *reinterpret_cast<const uint32_t*>(image.GetPixelAddress(19, 32)), behind);
  uint32_t shown = 0;
  EXPECT_TRUE(testing::ScreenShowsSoon(r.left - 1, (r.top + r.bottom) / 2, want, &shown))
      << "image " << expected_image << ": " << std::hex << shown << " instead of " << want;
}

TEST_F(ShadowWndTest, ANonActivatableWindowAlwaysShowsTheFocusedImage) {
  TestShadowWnd* window = Open(true, 340, false);
  ASSERT_NE(window->GetShadowOwner(), nullptr);
  EXPECT_TRUE(window->GetShadowOwner()->IsAlwaysFocused());
  HWND hwnd = window->GetHWND();
  EXPECT_EQ(window->GetWindowRect().left, kX);
  HWND shadow = window->GetShadowOwner()->GetBorder()->GetShadowWindow();
  EXPECT_EQ(GetWindow(shadow, GW_OWNER), hwnd);
  const uint32_t behind = Behind(window);
  window->ShowWindow(true, false);
  // Delivers WM_PAINT directly, without the queue. Until that first paint, ShadowOwner records
  // activation changes but does not redraw for them.
  UpdateWindow(hwnd);
  ExpectPaintedImage(window, 0, behind);
  // Either message would switch an activatable window to its inactive image; here both must leave
  // image 0 in place.
  SendMessageW(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
  SendMessageW(hwnd, WM_NCACTIVATE, FALSE, 0);
  ExpectPaintedImage(window, 0, behind);
  DestroyWindow(hwnd);
  EXPECT_FALSE(IsWindow(shadow));
  EXPECT_EQ(g_finals, 1);
}

TEST_F(ShadowWndTest, AnActivatableWindowSwapsItsShadowImage) {
  TestShadowWnd* window = Open(true, 480);
  EXPECT_FALSE(window->GetShadowOwner()->IsAlwaysFocused());
  HWND hwnd = window->GetHWND();
  const uint32_t behind = Behind(window);
  window->ShowWindow(true, false);
  UpdateWindow(hwnd);
  // Image 1 is the inactive look and image 0 the active one. The window has been painted by now,
  // so the message redraws the shadow at once.
  SendMessageW(hwnd, WM_NCACTIVATE, FALSE, 0);
  ExpectPaintedImage(window, 1, behind);
  SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
  ExpectPaintedImage(window, 0, behind);
  DestroyWindow(hwnd);
}

TEST_F(ShadowWndTest, CloseButtonClosesOnce) {
  for (bool with_shadow : {true, false}) {
    // SetUp() runs once for the test, not for each round, so the counters start afresh here.
    g_closes = g_finals = 0;
    TestShadowWnd* window = Open(with_shadow, 620);
    HWND hwnd = window->GetHWND();
    HWND owner = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                 nullptr);
    EnableWindow(owner, FALSE);
    window->SetReenableWindow(owner);
    CControlUI* button = window->GetPaintManager().FindControl(u"closebtn");
    ASSERT_NE(button, nullptr);
    window->GetPaintManager().SendNotify(button, u"click", 0, 0, false);
    // The close is posted, so it runs here. Afterwards the window object is gone and hwnd is what
    // remains to check.
    Pump();
    EXPECT_FALSE(IsWindow(hwnd)) << with_shadow;
    EXPECT_EQ(g_closes, 1) << "two posts, one close";
    EXPECT_EQ(g_finals, 1);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "re-enabled on close";
    DestroyWindow(owner);
  }
}

TEST_F(ShadowWndTest, SystemCloseOnAShadowedWindowAnswersOne) {
  struct Case {
    bool with_shadow;
    LRESULT answer;
  } cases[] = {{true, 1}, {false, 0}};
  for (const Case& c : cases) {
    g_closes = 0;
    TestShadowWnd* window = Open(c.with_shadow, 620);
    HWND hwnd = window->GetHWND();
    EXPECT_EQ(SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0), c.answer) << c.with_shadow;
    EXPECT_EQ(g_closes, 1) << "the base handling closed it";
    EXPECT_FALSE(IsWindow(hwnd));
  }
}

TEST_F(ShadowWndTest, TheCaptionBarIsTheEnginesAndTheShadowFollowsTheWindow) {
  TestShadowWnd* window = Open(true, 620);
  EXPECT_EQ(window->GetNonClientBarFile(), u"lumo\\window\\NonClientBar.xml");
  EXPECT_NE(window->GetPaintManager().FindControl(u"NonClientBar"), nullptr);
  HWND hwnd = window->GetHWND();
  window->ShowWindow(true, false);
  SetWindowPos(hwnd, nullptr, kX + 10, 620, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT shadow{};
  GetWindowRect(window->GetShadowOwner()->GetBorder()->GetShadowWindow(), &shadow);
  // The shadow reaches 20 pixels past the window: 1130 - 20 = 1110 across and 620 - 20 = 600 down.
  EXPECT_EQ(shadow.left, kX + 10 - 20);
  EXPECT_EQ(shadow.top, 600);
  // The draw request of the window's own thread.
  testing::ClearSurface surface(140, 100);
  // The window's 100 by 60 with 20 pixels added on each side; the point (70, 50) read below is the
  // centre, over the window's own area.
  RECT all{0, 0, 140, 100};
  EXPECT_EQ(SendMessageW(hwnd, ShadowOwner::kDrawShadowMessage,
                         reinterpret_cast<WPARAM>(surface.dc()), reinterpret_cast<LPARAM>(&all)),
            1);
  EXPECT_EQ(surface.At(70, 50), 0x33000000u);
  DestroyWindow(hwnd);
}

}  // namespace
}  // namespace UiLib
