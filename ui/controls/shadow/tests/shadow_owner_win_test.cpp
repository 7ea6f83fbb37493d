#include <gtest/gtest.h>

#include <memory>

#include "ui/UiLib/Core/window/window_wnd.h"
#include "ui/controls/shadow/shadow_owner.h"
#include "ui/controls/testing/shadow_test_support.h"

namespace UiLib {
namespace {

using testing::ClearSurface;
using testing::ShippedEngine;

constexpr UINT kDraw = ShadowOwner::kDrawShadowMessage;

// A plain engine window that hands its messages to a shadow owner after its own handling.
class ShadowedWindow : public CWindowWnd {
 public:
  ShadowedWindow() : owner_(std::make_unique<CPopupShadowBorder>()) {}
  ~ShadowedWindow() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  const char16_t* GetWindowClassName() const override { return u"ShadowOwnerTestWindow"; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == kDraw) draw_send_state = InSendMessageEx(nullptr);
    const LRESULT base = CWindowWnd::HandleMessage(msg, wparam, lparam);
    return owner_.MessageHook(hwnd_, msg, wparam, lparam) != 0 ? 1 : base;
  }
  ShadowOwner& owner() { return owner_; }
  const ShadowOwner& owner() const { return owner_; }
  HWND shadow() const { return owner_.GetBorder()->GetShadowWindow(); }

  DWORD draw_send_state = 0xFFFFFFFF;

 private:
  ShadowOwner owner_;
};

using testing::WindowRect;

// As the engine's loop runs them: posted messages pass the message gate first.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!CPaintManagerUI::TranslateMessage(&msg)) DispatchMessageW(&msg);
  }
}

class ShadowOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.HasPackage()); }
  ShippedEngine engine_;
};

TEST_F(ShadowOwnerTest, TheBorderIsMadeWithTheWindowFollowsItAndGoesWithIt) {
  ShadowedWindow window;
  ASSERT_NE(window.Create(nullptr, u"shadowed", WS_POPUP, 0, 100, 100, 300, 200), nullptr);
  HWND shadow = window.shadow();
  ASSERT_TRUE(IsWindow(shadow)) << "made on WM_CREATE";
  EXPECT_EQ(GetWindow(shadow, GW_OWNER), window.GetHWND());
  EXPECT_FALSE(window.owner().IsAlwaysFocused());

  ShowWindow(window.GetHWND(), SW_SHOWNOACTIVATE);
  EXPECT_TRUE(IsWindowVisible(shadow));
  SetWindowPos(window.GetHWND(), nullptr, 200, 150, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT r = WindowRect(shadow);
  EXPECT_EQ(r.left, 180);
  EXPECT_EQ(r.top, 130);
  EXPECT_EQ(r.right, 520);
  EXPECT_EQ(r.bottom, 370);

  DestroyWindow(window.GetHWND());
  EXPECT_FALSE(IsWindow(shadow)) << "destroyed on WM_DESTROY";
}

// The layered shadow as the screen shows it, one pixel left of the owner, half-way down:
// the active image's premultiplied pixel or the inactive one's, composited over what lay
// there before the window showed. Read without pumping: a real activation change from the
// other tests' windows on the shared display would otherwise race with the synthetic one.
uint32_t Behind(const ShadowedWindow& window) {
  const RECT owner = WindowRect(window.GetHWND());
  return testing::ScreenPixel(owner.left - 1, (owner.top + owner.bottom) / 2) | 0xFF000000u;
}

void ExpectPaintedImage(const ShadowedWindow& window, int expected_image, uint32_t behind) {
  const RECT owner = WindowRect(window.GetHWND());
  const CImage& image = window.owner().GetBorder()->GetImage(expected_image);
  const uint32_t want = testing::Composited(
      *reinterpret_cast<const uint32_t*>(image.GetPixelAddress(19, 32)), behind);
  uint32_t shown = 0;
  EXPECT_TRUE(
      testing::ScreenShowsSoon(owner.left - 1, (owner.top + owner.bottom) / 2, want, &shown))
      << "image " << expected_image << ": " << std::hex << shown << " instead of " << want;
}

// Topmost, small, each test at its own place, away from the other tests' windows (at the
// origin, or at (900, 700)) and the pointer (at the centre): they share the display.
constexpr int kX = 1120;

TEST_F(ShadowOwnerTest, ThePaintedShadowSwapsImagesWithActivation) {
  ShadowedWindow window;
  ASSERT_NE(window.Create(nullptr, u"shadowed", WS_POPUP, WS_EX_TOPMOST, kX, 60, 100, 60), nullptr);
  EXPECT_FALSE(window.owner().IsAlwaysFocused());
  const uint32_t behind = Behind(window);
  ShowWindow(window.GetHWND(), SW_SHOWNOACTIVATE);
  UpdateWindow(window.GetHWND());
  SendMessageW(window.GetHWND(), WM_ACTIVATE, WA_INACTIVE, 0);
  ExpectPaintedImage(window, 1, behind);
  SendMessageW(window.GetHWND(), WM_ACTIVATE, WA_ACTIVE, 0);
  ExpectPaintedImage(window, 0, behind);
  SendMessageW(window.GetHWND(), WM_NCACTIVATE, FALSE, 0);
  ExpectPaintedImage(window, 1, behind);
}

TEST_F(ShadowOwnerTest, ANoActivateWindowAlwaysShowsTheFocusedImage) {
  ShadowedWindow window;
  ASSERT_NE(window.Create(nullptr, u"shadowed", WS_POPUP, WS_EX_NOACTIVATE | WS_EX_TOPMOST, kX, 200,
                          100, 60),
            nullptr);
  EXPECT_TRUE(window.owner().IsAlwaysFocused());
  const uint32_t behind = Behind(window);
  ShowWindow(window.GetHWND(), SW_SHOWNOACTIVATE);
  UpdateWindow(window.GetHWND());
  ExpectPaintedImage(window, 0, behind);
  SendMessageW(window.GetHWND(), WM_ACTIVATE, WA_INACTIVE, 0);
  SendMessageW(window.GetHWND(), WM_NCACTIVATE, FALSE, 0);
  ExpectPaintedImage(window, 0, behind);
}

TEST_F(ShadowOwnerTest, ADrawRequestOfTheOwnThreadPaintsTheFocusedImage) {
  ShadowedWindow window;
  ASSERT_NE(window.Create(nullptr, u"shadowed", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  ClearSurface surface(340, 240);
  RECT rect{0, 0, 340, 240};
  EXPECT_EQ(SendMessageW(window.GetHWND(), kDraw, reinterpret_cast<WPARAM>(surface.dc()),
                         reinterpret_cast<LPARAM>(&rect)),
            1);
  EXPECT_EQ(window.draw_send_state, static_cast<DWORD>(ISMEX_NOSEND));
  EXPECT_EQ(surface.At(170, 120), 0x33000000u) << "the focused image's centre";
  EXPECT_EQ(surface.At(0, 0), 0u);
  EXPECT_EQ(SendMessageW(window.GetHWND(), kDraw, 0, reinterpret_cast<LPARAM>(&rect)), 1)
      << "answered without a DC";
}

// Anyone may post a request, with any numbers: a posted copy of a message whose arguments are
// this thread's pointers never reaches the window, even one whose numbers would draw.
TEST_F(ShadowOwnerTest, APostedDrawRequestDrawsNothing) {
  ShadowedWindow window;
  ASSERT_NE(window.Create(nullptr, u"shadowed", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  ClearSurface surface(340, 240);
  RECT rect{0, 0, 340, 240};
  void* gone = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_NE(gone, nullptr);
  VirtualFree(gone, 0, MEM_RELEASE);
  const struct {
    WPARAM dc;
    LPARAM rect;
  } posted[] = {
      {reinterpret_cast<WPARAM>(surface.dc()), reinterpret_cast<LPARAM>(gone)},
      {reinterpret_cast<WPARAM>(surface.dc()), 16},
      {reinterpret_cast<WPARAM>(surface.dc()), reinterpret_cast<LPARAM>(gone) + 4094},
      {0x12345678, reinterpret_cast<LPARAM>(&rect)},
      {reinterpret_cast<WPARAM>(surface.dc()), reinterpret_cast<LPARAM>(&rect)},
  };
  const DWORD unseen = window.draw_send_state;
  for (const auto& request : posted) {
    ASSERT_TRUE(PostMessageW(window.GetHWND(), kDraw, request.dc, request.rect));
    Pump();
    EXPECT_EQ(window.draw_send_state, unseen) << "the window never saw it";
  }
  EXPECT_EQ(surface.At(170, 120), 0u) << "nothing painted";
}

struct ForeignSend {
  HWND window;
  HDC dc;
  RECT* rect;
  LRESULT answer;
};

DWORD WINAPI SendFromAnotherThread(void* param) {
  auto* send = static_cast<ForeignSend*>(param);
  send->answer = SendMessageW(send->window, kDraw, reinterpret_cast<WPARAM>(send->dc),
                              reinterpret_cast<LPARAM>(send->rect));
  return 0;
}

TEST_F(ShadowOwnerTest, ADrawRequestFromAnotherThreadIsIgnored) {
  ShadowedWindow window;
  ASSERT_NE(window.Create(nullptr, u"shadowed", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  ClearSurface surface(340, 240);
  RECT rect{0, 0, 340, 240};
  ForeignSend send{window.GetHWND(), surface.dc(), &rect, -1};
  HANDLE thread = CreateThread(nullptr, 0, &SendFromAnotherThread, &send, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // The send is delivered while this thread waits for messages; the thread reads `send` and
  // the surface, so it is awaited to its end.
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
    Pump();
  }
  CloseHandle(thread);
  EXPECT_NE(window.draw_send_state, static_cast<DWORD>(ISMEX_NOSEND));
  EXPECT_NE(window.draw_send_state & ISMEX_SEND, 0u) << "sent from another thread";
  EXPECT_EQ(send.answer, 0);
  EXPECT_EQ(surface.At(170, 120), 0u) << "nothing painted";
}

}  // namespace
}  // namespace UiLib
