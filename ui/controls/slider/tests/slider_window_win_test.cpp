// Sliders in a real skinned window under Wine, driven by the system's pointer and wheel: the
// value bubble built from the program's "Common/SliderValueWnd.xml", shown and closed by its
// mode without taking the activation, following the thumb while it is dragged and the window
// when it moves, gone with its slider or window; a disabled slider that nothing moves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "testing/mouse_input_win.h"
#include "testing/wait.h"
#include "ui/controls/slider/slider.h"
#include "ui/controls/slider/slider_value_wnd.h"
#include "ui/controls/testing/packaged_skin_window.h"

namespace UiLib {
namespace {

using testing::SkinWindow;

// Track, fill, thumb and default point from flat images of the engine package.
std::string Layout(const std::string& sliders) {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="320,150">
  <Default name="Slider" value="width=&quot;210&quot; height=&quot;20&quot; thumbsize=&quot;10,20&quot; bkcolor=&quot;#FFE5E6EB&quot; foreimage=&quot;lumo\Buttons\common_button_primary_default.png&quot; thumbimage=&quot;lumo\window\imgs\TopBar_Full_Btn_Click.png&quot; thumbhotimage=&quot;lumo\Composition\pic\richedit_close_hover.png&quot; thumbpushedimage=&quot;lumo\window\imgs\TopBar_Close_Btn_Click.png&quot; value_wnd_bottom_padding=&quot;4&quot;"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="40,50,40,10" childpadding="40">
)" + sliders +
         R"(
  </VerticalLayout>
</Window>)";
}

class SliderInWindow : public ::testing::Test {
 protected:
  void Open(const std::string& sliders, POINT at) {
    ASSERT_TRUE(packaged_.HasPackages());
    pavoke::testing::RestPointer();
    ASSERT_NE(hwnd_ = packaged_.Open(Layout(sliders), at), nullptr);
    wnd_ = &packaged_.window();
  }
  void TearDown() override { pavoke::testing::RestPointer(); }
  POINT Screen(POINT client) const {
    ClientToScreen(hwnd_, &client);
    return client;
  }
  // The real pointer moved to a point of the client area, once it stands there.
  void PointerTo(POINT client) {
    ASSERT_TRUE(pavoke::testing::MoveOver(hwnd_, Screen(client), SkinWindow::Pump));
  }
  void Button(POINT client, DWORD flags) { pavoke::testing::SendMouse(Screen(client), flags); }
  ::testing::AssertionResult WaitFor(const std::string& what, const std::function<bool()>& done) {
    return pavoke::testing::WaitFor(what, std::chrono::seconds(10), [&] {
      SkinWindow::Pump();
      return done();
    });
  }
  void TakeForeground() {
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(WaitFor("the foreground", [&] { return GetForegroundWindow() == hwnd_; }));
  }
  static POINT ThumbCentre(CSliderUI* slider) {
    const RECT t = slider->GetThumbRect();
    return {(t.left + t.right) / 2, (t.top + t.bottom) / 2};
  }
  static std::u16string BubbleText(CSliderUI* slider) {
    SliderValueWnd* bubble = slider->GetValueWnd();
    if (bubble == nullptr) return u"<none>";
    CControlUI* show = bubble->GetPaintManager().FindControl(u"show");
    return show != nullptr ? show->GetText().GetData() : u"<no label>";
  }
  // The bubble's rectangle on the screen against the thumb's: centred on it, its bottom the
  // gap above the thumb's top.
  void ExpectOverThumb(CSliderUI* slider) {
    SliderValueWnd* bubble = slider->GetValueWnd();
    ASSERT_NE(bubble, nullptr);
    RECT box{};
    ::GetWindowRect(bubble->GetHWND(), &box);
    const RECT t = slider->GetThumbRect();
    const POINT top = Screen({(t.left + t.right) / 2, t.top});
    EXPECT_EQ(box.right - box.left, 32);
    EXPECT_EQ(box.bottom - box.top, 20);
    EXPECT_EQ((box.left + box.right) / 2, top.x);
    EXPECT_EQ(box.bottom, top.y - slider->GetBubbleBottomGap());
    EXPECT_TRUE(IsWindowVisible(bubble->GetHWND()));
  }

  testing::PackagedSkinWindow packaged_;
  SkinWindow* wnd_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(SliderInWindow, ADraggedThumbCarriesItsBubble) {
  Open(R"(<Slider name="drag" value="50" show_value_type="capture_show"/>)", {820, 20});
  auto* slider = wnd_->Find<CSliderUI>(u"drag");
  ASSERT_NE(slider, nullptr);
  ASSERT_EQ(slider->GetValueWnd(), nullptr);
  const POINT grab = ThumbCentre(slider);
  PointerTo(grab);
  Button(grab, MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(WaitFor("the thumb held",
                      [&] { return (slider->GetState() & CSliderUI::kStateCaptured) != 0; }));
  const int left = slider->GetPos().left;
  struct Step {
    int x;  // from the slider's left edge
    int value;
    const char16_t* text;
  } const steps[] = {{155, 75, u"+75"}, {5, 0, u"0"}, {65, 30, u"+30"}, {260, 100, u"+100"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.x);
    Button({left + s.x, grab.y + 30}, 0);
    EXPECT_TRUE(WaitFor("the value", [&] { return slider->GetValue() == s.value; }));
    EXPECT_EQ(BubbleText(slider), s.text);
    ExpectOverThumb(slider);
    if (s.value == 30) packaged_.Shoot("slider_dragged.png", 320, 150);
  }
  Button({left + 260, grab.y + 30}, MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(WaitFor("valuechanged", [&] { return wnd_->Count("valuechanged", "drag") == 1; }));
  EXPECT_EQ(slider->GetValue(), 100);
  // Released away from the slider: the bubble is gone with the capture.
  PointerTo({5, 5});
  EXPECT_TRUE(WaitFor("the bubble closed", [&] { return slider->GetValueWnd() == nullptr; }));
  EXPECT_EQ(FindWindowW(SliderValueWnd::kClassName, u"SliderValueWnd_drag"), nullptr);
  EXPECT_EQ(wnd_->Count("valuechanged", "drag"), 1);
}

TEST_F(SliderInWindow, HoverShowsTheBubbleWithoutTakingTheActivationAndLeavingClosesIt) {
  Open(R"(<Slider name="hover" value="-3" min="-10" max="10" show_value_type="hover_show"/>)",
       {820, 190});
  auto* slider = wnd_->Find<CSliderUI>(u"hover");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GetValueWnd(), nullptr);
  TakeForeground();
  PointerTo(ThumbCentre(slider));
  ASSERT_TRUE(WaitFor("the bubble", [&] { return slider->GetValueWnd() != nullptr; }));
  EXPECT_EQ(BubbleText(slider), u"-3");
  ExpectOverThumb(slider);
  HWND bubble = slider->GetValueWnd()->GetHWND();
  // The window under the pointer keeps the activation and the keyboard.
  char16_t active[64] = {};
  GetWindowTextW(GetForegroundWindow(), active, 64);
  EXPECT_EQ(GetForegroundWindow(), hwnd_) << CUiString(active).ToUtf8();
  EXPECT_EQ(GetActiveWindow(), hwnd_);
  char16_t title[64] = {};
  GetWindowTextW(bubble, title, 64);
  EXPECT_EQ(std::u16string(title), u"SliderValueWnd_hover");
  EXPECT_EQ(GetWindow(bubble, GW_OWNER), hwnd_);
  EXPECT_NE(GetWindowLongW(bubble, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  PointerTo({5, 5});
  EXPECT_TRUE(WaitFor("the bubble closed", [&] { return slider->GetValueWnd() == nullptr; }));
  EXPECT_FALSE(IsWindow(bubble));
  EXPECT_EQ(GetForegroundWindow(), hwnd_);
}

TEST_F(SliderInWindow, ADisabledSliderIgnoresTrackThumbAndWheel) {
  Open(R"(<Slider name="off" value="50" enabled="false"/><Slider name="on" value="50"/>)",
       {820, 190});
  auto* off = wnd_->Find<CSliderUI>(u"off");
  auto* on = wnd_->Find<CSliderUI>(u"on");
  ASSERT_NE(off, nullptr);
  ASSERT_NE(on, nullptr);
  // The wheel goes to the window with the keyboard focus.
  TakeForeground();
  const POINT thumb = ThumbCentre(off);
  const POINT track{off->GetPos().left + 5, thumb.y};
  ASSERT_TRUE(pavoke::testing::ClickOver(hwnd_, Screen(track), SkinWindow::Pump));
  PointerTo(thumb);
  Button(thumb, MOUSEEVENTF_LEFTDOWN);
  Button({thumb.x + 50, thumb.y}, 0);
  Button({thumb.x + 50, thumb.y}, MOUSEEVENTF_LEFTUP);
  PointerTo(thumb);
  pavoke::testing::SendWheel(1);
  pavoke::testing::SendWheel(-2);
  // The system's input comes in order: once a click on the enabled slider has come through,
  // so has everything before it.
  const POINT sentinel{on->GetPos().left + 5, ThumbCentre(on).y};
  ASSERT_TRUE(pavoke::testing::ClickOver(hwnd_, Screen(sentinel), SkinWindow::Pump));
  ASSERT_TRUE(WaitFor("the enabled slider's valuechanged",
                      [&] { return wnd_->Count("valuechanged", "on") == 1; }));
  EXPECT_EQ(on->GetValue(), 0);
  EXPECT_EQ(off->GetValue(), 50);
  EXPECT_EQ(wnd_->Count("valuechanged", "off"), 0);
  EXPECT_EQ(off->GetState(), 0u);
}

// A slider disabled while the real pointer shows its bubble (hovering, or holding the thumb)
// closes the bubble at once, and shows none while disabled; enabled again, it shows it again.
TEST_F(SliderInWindow, ASliderDisabledWhileItsBubbleShowsClosesIt) {
  Open(R"(<Slider name="hover" value="20" show_value_type="hover_show"/>
    <Slider name="held" value="60" show_value_type="capture_show"/>)",
       {820, 190});
  for (const char16_t* name : {u"hover", u"held"}) {
    SCOPED_TRACE(CUiString(name).ToUtf8());
    auto* slider = wnd_->Find<CSliderUI>(name);
    ASSERT_NE(slider, nullptr);
    const bool hold = slider->GetBubbleMode() == CSliderUI::kBubbleWhileCaptured;
    const POINT thumb = ThumbCentre(slider);
    PointerTo(thumb);
    if (hold) Button(thumb, MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(WaitFor("the bubble", [&] { return slider->GetValueWnd() != nullptr; }));
    HWND bubble = slider->GetValueWnd()->GetHWND();
    ASSERT_TRUE(IsWindowVisible(bubble));

    slider->SetEnabled(false);
    EXPECT_EQ(slider->GetValueWnd(), nullptr);
    EXPECT_FALSE(IsWindow(bubble));
    // Neither the paint, the release nor the pointer's going and coming back brings it back.
    if (hold) Button(thumb, MOUSEEVENTF_LEFTUP);
    PointerTo({5, 5});
    PointerTo(thumb);
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
    SkinWindow::Pump();
    EXPECT_EQ(slider->GetValueWnd(), nullptr);
    EXPECT_EQ(FindWindowW(SliderValueWnd::kClassName, nullptr), nullptr);

    slider->SetEnabled(true);
    PointerTo({5, 5});
    PointerTo(thumb);
    if (hold) Button(thumb, MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(WaitFor("the bubble again", [&] { return slider->GetValueWnd() != nullptr; }));
    if (hold) Button(thumb, MOUSEEVENTF_LEFTUP);
    PointerTo({5, 5});
    EXPECT_TRUE(WaitFor("the bubble closed", [&] { return slider->GetValueWnd() == nullptr; }));
  }
}

TEST_F(SliderInWindow, AnAlwaysShownBubbleFollowsItsWindowAndGoesWithIt) {
  Open(R"(<Slider value="0" show_value_type="always_show"/>
    <Slider value="5" default_point_pos="50" default_point_size="4,20" default_point_image="lumo\icons\icon_warn.png" show_value_type="always_show"/>)",
       {820, 360});
  CControlUI* root = wnd_->GetPaintManager().GetRoot();
  ASSERT_NE(root, nullptr);
  CSliderUI* sliders[2] = {};
  int found = 0;
  for (int i = 0; i < root->GetChildCount() && found < 2; ++i) {
    CControlUI* c = root->GetChildAt(i);
    if (c != nullptr && c->GetInterface(u"Slider") != nullptr) {
      sliders[found++] = static_cast<CSliderUI*>(c);
    }
  }
  ASSERT_EQ(found, 2);
  // Nameless sliders number their bubbles one after the other.
  int numbers[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(sliders[i]->GetValueWnd(), nullptr) << i;
    char16_t title[64] = {};
    GetWindowTextW(sliders[i]->GetValueWnd()->GetHWND(), title, 64);
    const std::string text = CUiString(title).ToUtf8();
    ASSERT_EQ(text.rfind("SliderValueWnd_", 0), 0u) << text;
    numbers[i] = std::stoi(text.substr(15));
    ExpectOverThumb(sliders[i]);
  }
  EXPECT_EQ(numbers[1], numbers[0] + 1);
  EXPECT_EQ(BubbleText(sliders[0]), u"0");
  EXPECT_EQ(BubbleText(sliders[1]), u"+5");
  packaged_.Shoot("slider_always_shown.png", 320, 150);
  // Moving the window moves the bubbles with it.
  SetWindowPos(hwnd_, nullptr, 960, 540, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SkinWindow::Pump();
  for (CSliderUI* slider : sliders) ExpectOverThumb(slider);

  // A hidden slider takes its bubble along; shown again, it shows it again.
  HWND first = sliders[0]->GetValueWnd()->GetHWND();
  sliders[0]->SetVisible(false);
  EXPECT_EQ(sliders[0]->GetValueWnd(), nullptr);
  EXPECT_FALSE(IsWindow(first));
  sliders[0]->SetVisible(true);
  EXPECT_TRUE(WaitFor("the bubble back", [&] { return sliders[0]->GetValueWnd() != nullptr; }));
  // So does a hidden window.
  ShowWindow(hwnd_, SW_HIDE);
  SkinWindow::Pump();
  for (CSliderUI* slider : sliders) EXPECT_EQ(slider->GetValueWnd(), nullptr);
  EXPECT_EQ(FindWindowW(SliderValueWnd::kClassName, nullptr), nullptr);
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  EXPECT_TRUE(WaitFor("both bubbles back", [&] {
    return sliders[0]->GetValueWnd() != nullptr && sliders[1]->GetValueWnd() != nullptr;
  }));
  for (CSliderUI* slider : sliders) ExpectOverThumb(slider);
}

}  // namespace
}  // namespace UiLib
