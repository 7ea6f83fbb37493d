// Sliders in a real skinned window under Wine, driven by mouse messages posted to the window:
// the value bubble built from the program's "Common/SliderValueWnd.xml", shown and closed by
// its mode, following the thumb while it is dragged and the window when it moves.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "testing/mouse_input_win.h"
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
    // Hover and leave come from the posted moves alone.
    pavoke::testing::RestPointer();
    ASSERT_NE(hwnd_ = packaged_.Open(Layout(sliders), at), nullptr);
    wnd_ = &packaged_.window();
  }
  void Mouse(UINT msg, POINT at, WPARAM keys = 0) { packaged_.Mouse(msg, at, keys); }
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
    POINT top{(t.left + t.right) / 2, t.top};
    ClientToScreen(hwnd_, &top);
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
  // The real pointer rests over the window: elsewhere, the engine's leave tracking would send
  // the captured thumb a move to (-1, -1) while the posted drag runs, as a mouse leaving it
  // does.
  // The pointer goes back where it was, so that no later window opens under it.
  struct PointerBack {
    POINT was{};
    PointerBack() { GetCursorPos(&was); }
    ~PointerBack() { SetCursorPos(was.x, was.y); }
  } pointer_back;
  POINT screen = grab;
  ClientToScreen(hwnd_, &screen);
  SetCursorPos(screen.x, screen.y);
  Mouse(WM_MOUSEMOVE, grab);
  Mouse(WM_LBUTTONDOWN, grab, MK_LBUTTON);
  ASSERT_NE(slider->GetState() & CSliderUI::kStateCaptured, 0u);
  const int left = slider->GetPos().left;
  struct Step {
    int x;  // from the slider's left edge
    int value;
    const char16_t* text;
  } const steps[] = {{155, 75, u"+75"}, {5, 0, u"0"}, {65, 30, u"+30"}, {260, 100, u"+100"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.x);
    Mouse(WM_MOUSEMOVE, {left + s.x, grab.y + 30}, MK_LBUTTON);
    EXPECT_EQ(slider->GetValue(), s.value);
    EXPECT_EQ(BubbleText(slider), s.text);
    ExpectOverThumb(slider);
    if (s.value == 30) packaged_.Shoot("slider_dragged.png", 320, 150);
  }
  Mouse(WM_LBUTTONUP, {left + 260, grab.y + 30});
  EXPECT_EQ(wnd_->Count("valuechanged", "drag"), 1);
  EXPECT_EQ(slider->GetValue(), 100);
  // Released away from the slider: the bubble is gone with the capture.
  Mouse(WM_MOUSEMOVE, {5, 5});
  EXPECT_EQ(slider->GetValueWnd(), nullptr);
  EXPECT_EQ(FindWindowW(SliderValueWnd::kClassName, u"SliderValueWnd_drag"), nullptr);
}

TEST_F(SliderInWindow, HoverShowsTheBubbleAndLeavingClosesIt) {
  Open(R"(<Slider name="hover" value="-3" min="-10" max="10" show_value_type="hover_show"/>)",
       {820, 190});
  auto* slider = wnd_->Find<CSliderUI>(u"hover");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GetValueWnd(), nullptr);
  Mouse(WM_MOUSEMOVE, ThumbCentre(slider));
  ASSERT_NE(slider->GetValueWnd(), nullptr);
  EXPECT_EQ(BubbleText(slider), u"-3");
  ExpectOverThumb(slider);
  HWND bubble = slider->GetValueWnd()->GetHWND();
  char16_t title[64] = {};
  GetWindowTextW(bubble, title, 64);
  EXPECT_EQ(std::u16string(title), u"SliderValueWnd_hover");
  EXPECT_EQ(GetWindow(bubble, GW_OWNER), hwnd_);
  EXPECT_NE(GetWindowLongW(bubble, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  Mouse(WM_MOUSEMOVE, {5, 5});
  EXPECT_EQ(slider->GetValueWnd(), nullptr);
  EXPECT_FALSE(IsWindow(bubble));
}

TEST_F(SliderInWindow, AnAlwaysShownBubbleFollowsItsWindow) {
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
}

}  // namespace
}  // namespace UiLib
