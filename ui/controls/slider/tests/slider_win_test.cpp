#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/slider/slider.h"
#include "ui/controls/testing/fill_test_support.h"

namespace UiLib {
namespace {

using testing::At;
using testing::FakePaintManager;
using testing::ModifierGdi;

// The slider scales its bubble size when it is made: the scaler is ready before it.
struct At96Dpi {
  At96Dpi() { CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
};

class Slider : public ::testing::Test {
 protected:
  void SetUp() override { slider_.SetManager(&manager_, nullptr, false); }
  void Place(const char16_t* attributes, RECT pos) {
    slider_.ApplyAttributeList(attributes);
    slider_.SetPos(pos);
  }
  void Send(int type, int x, int y, WPARAM wparam = 0) {
    UiEvent e = At(type, x, y);
    e.wParam = wparam;
    slider_.DoEvent(e);
  }
  int ValueChanges() const {
    int n = 0;
    for (const auto& note : manager_.notifications) n += std::get<1>(note) == u"valuechanged";
    return n;
  }
  std::vector<std::string> Paint() {
    gdi_.TakeCalls();
    slider_.PaintStatusImageGdi(nullptr);
    return gdi_.TakeCalls();
  }

  At96Dpi dpi_;
  FakePaintManager manager_;
  ModifierGdi gdi_;
  CSliderUI slider_;
};

TEST_F(Slider, ThumbAndValueFollowThePointerAlongTheTrack) {
  // Range 0..100, 210 wide, a 10-pixel thumb: 200 pixels of travel.
  Place(u"value=\"50\"", {20, 40, 230, 60});
  EXPECT_EQ(slider_.GetThumbRect().left, 20 + 100);
  EXPECT_EQ(slider_.GetThumbRect().top, 45);
  EXPECT_EQ(slider_.GetThumbRect().right, 130);
  struct Case {
    int x;
    int value;
  } const horizontal[] = {
      {20, 0}, {25, 0}, {26, 0}, {125, 50}, {30, 2}, {224, 99}, {225, 100}, {400, 100}, {-9, 0},
  };
  for (const Case& c : horizontal) EXPECT_EQ(slider_.ValueAt({c.x, 50}), c.value) << c.x;

  // Vertical, 0..100, 110 high with a 10-pixel thumb: the value grows upwards.
  CSliderUI vertical;
  vertical.ApplyAttributeList(u"hor=\"false\" value=\"25\"");
  vertical.SetPos({0, 0, 20, 110});
  EXPECT_EQ(vertical.GetThumbRect().bottom, 110 - 25);
  EXPECT_EQ(vertical.GetThumbRect().top, 75);
  EXPECT_EQ(vertical.GetThumbRect().left, 5);
  const Case upright[] = {{110, 0}, {105, 0}, {55, 50}, {5, 100}, {0, 100}};
  for (const Case& c : upright) EXPECT_EQ(vertical.ValueAt({10, c.x}), c.value) << c.x;

  // The default point is the same placement at its own value and size.
  Place(u"default_point_pos=\"25\" default_point_size=\"4,8\"", {20, 40, 230, 60});
  EXPECT_EQ(slider_.GetDefaultPointRect().left, 20 + 25 * 206 / 100);
  EXPECT_EQ(slider_.GetDefaultPointRect().top, 46);
}

TEST_F(Slider, DraggingTheThumbAndClickingTheTrack) {
  Place(u"value=\"50\"", {0, 0, 210, 20});
  // A press beside the thumb captures nothing; the release still moves the thumb there.
  Send(kEventButtonDown, 30, 10);
  EXPECT_EQ(slider_.GetState() & CSliderUI::kStateCaptured, 0u);
  Send(kEventMouseMove, 60, 10);
  EXPECT_EQ(slider_.GetValue(), 50);
  Send(kEventButtonUp, 105, 10);
  EXPECT_EQ(slider_.GetValue(), 50);
  EXPECT_EQ(ValueChanges(), 1);
  // Held on the thumb, moves change the value without a notification; the release sends it.
  Send(kEventButtonDown, 105, 10);
  EXPECT_NE(slider_.GetState() & CSliderUI::kStateCaptured, 0u);
  Send(kEventMouseMove, 155, 10);
  EXPECT_EQ(slider_.GetValue(), 75);
  EXPECT_EQ(ValueChanges(), 1);
  Send(kEventButtonUp, 5, 10);
  EXPECT_EQ(slider_.GetValue(), 0);
  EXPECT_EQ(ValueChanges(), 2);
  EXPECT_EQ(slider_.GetState() & CSliderUI::kStateCaptured, 0u);
  // A disabled slider is not captured and forgets its state.
  Send(kEventMouseEnter, 5, 10);
  EXPECT_NE(slider_.GetState() & CSliderUI::kStateHot, 0u);
  slider_.SetEnabled(false);
  EXPECT_EQ(slider_.GetState(), 0u);
  EXPECT_EQ(slider_.GetControlFlags(), 0u);
  Send(kEventButtonDown, 5, 10);
  EXPECT_EQ(slider_.GetState(), 0u);
}

TEST_F(Slider, TheWheelStepsWithinTheRange) {
  struct Case {
    const char16_t* attributes;
    int start;
    WPARAM wheel;  // 0 away from the user, 1 towards
    int want;
  } const cases[] = {
      {u"step=\"5\"", 98, 0, 100},
      {u"step=\"5\"", 50, 0, 55},
      {u"step=\"5\"", 3, 1, 0},
      {u"step=\"5\" min=\"-10\"", -10, 1, -10},
      {u"", 40, 1, 39},
  };
  for (const Case& c : cases) {
    CSliderUI slider;
    slider.SetManager(&manager_, nullptr, false);
    slider.ApplyAttributeList(c.attributes);
    slider.SetValue(c.start);
    manager_.notifications.clear();
    UiEvent wheel = At(kEventScrollWheel, 0, 0);
    wheel.wParam = c.wheel;
    slider.DoEvent(wheel);
    EXPECT_EQ(slider.GetValue(), c.want) << c.start;
    // Even when the value stays at an end.
    EXPECT_EQ(ValueChanges(), 1) << c.start;
  }
  // "btn_down_can_change": only while the thumb is held.
  Place(u"btn_down_can_change=\"true\" value=\"50\"", {0, 0, 210, 20});
  manager_.notifications.clear();
  Send(kEventScrollWheel, 0, 0, 0);
  EXPECT_EQ(slider_.GetValue(), 50);
  EXPECT_EQ(ValueChanges(), 0);
  Send(kEventButtonDown, 105, 10);
  Send(kEventScrollWheel, 0, 0, 0);
  EXPECT_EQ(slider_.GetValue(), 51);
}

TEST_F(Slider, CentredFillFromTheMidValue) {
  struct Case {
    const char16_t* attributes;
    RECT pos;
    std::vector<std::string> want;
  } const cases[] = {
      // -50..50 at -20 from 0: 30 % to 50 % of the width.
      {u"foreimage=\"fill.png\" min=\"-50\" max=\"50\" value=\"-20\" mid_begin_pos=\"0\"",
       {0, 0, 200, 20},
       {"image:fill.png|dest='60,0,100,20'"}},
      // From the value to the right edge when the mid value is the maximum.
      {u"foreimage=\"fill.png\" value=\"25\" mid_begin_pos=\"100\"",
       {10, 0, 210, 20},
       {"image:fill.png|dest='50,0,200,20'"}},
      // Not stretched: cropped like the progress.
      {u"foreimage=\"fill.png\" isstretchfore=\"false\" value=\"75\" mid_begin_pos=\"50\"",
       {0, 0, 200, 20},
       {"image:fill.png|dest='100,0,150,20' source='100,0,150,20'"}},
      // Only the fore image: a fore colour draws nothing here.
      {u"forecolor=\"#FF00FF00\" value=\"75\" mid_begin_pos=\"50\"", {0, 0, 200, 20}, {}},
      // A vertical slider, or a mid value outside the range, takes the progress's fill.
      {u"foreimage=\"fill.png\" hor=\"false\" value=\"25\" mid_begin_pos=\"50\"",
       {0, 0, 20, 100},
       {"image:fill.png|dest='0,75,20,100'"}},
      {u"foreimage=\"fill.png\" value=\"25\"",
       {0, 0, 200, 20},
       {"image:fill.png|dest='0,0,50,20'"}},
  };
  for (const Case& c : cases) {
    CSliderUI slider;
    slider.SetManager(&manager_, nullptr, false);
    slider.ApplyAttributeList(c.attributes);
    slider.SetPos(c.pos);
    gdi_.TakeCalls();
    slider.PaintStatusImageGdi(nullptr);
    EXPECT_EQ(gdi_.TakeCalls(), c.want) << CUiString(c.attributes).ToUtf8();
  }
}

TEST_F(Slider, ThumbImagesByStateAndFailuresForgotten) {
  Place(
      u"value=\"50\" thumbsize=\"10,20\" thumbimage=\"n.png\" thumbhotimage=\"h.png\" "
      u"thumbpushedimage=\"p.png\" default_point_image=\"d.png\" default_point_size=\"2,4\"",
      {0, 0, 210, 20});
  const std::string thumb = "|dest='100,0,110,20'";
  const std::string point = "image:d.png|dest='0,8,2,12'";
  EXPECT_EQ(Paint(), (std::vector<std::string>{point, "image:n.png" + thumb}));
  Send(kEventMouseEnter, 105, 10);
  EXPECT_EQ(Paint(), (std::vector<std::string>{point, "image:h.png" + thumb}));
  Send(kEventButtonDown, 105, 10);
  EXPECT_EQ(Paint(), (std::vector<std::string>{point, "image:p.png" + thumb}));
  // A pushed image that fails is forgotten and the normal one is drawn instead.
  slider_.SetAttribute(u"thumbpushedimage", u"missing.png");
  EXPECT_EQ(Paint(),
            (std::vector<std::string>{point, "image:missing.png" + thumb, "image:n.png" + thumb}));
  EXPECT_EQ(Paint(), (std::vector<std::string>{point, "image:n.png" + thumb}));
}

TEST(SliderBubble, TextModesAndAttributes) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  struct Text {
    int value;
    const char16_t* want;
  } const texts[] = {{5, u"+5"}, {1, u"+1"}, {0, u"0"}, {-3, u"-3"}, {100, u"+100"}};
  for (const Text& t : texts) EXPECT_EQ(CSliderUI::BubbleText(t.value), t.want) << t.value;

  struct Mode {
    const char16_t* value;
    uint32_t want;
  } const modes[] = {
      {u"hover_show", CSliderUI::kBubbleOnHover},
      {u"capture_show", CSliderUI::kBubbleWhileCaptured},
      {u"hover_show|capture_show", CSliderUI::kBubbleOnHover | CSliderUI::kBubbleWhileCaptured},
      {u"hover_show always_show", CSliderUI::kBubbleAlways},
      {u"Hover_Show", 0},
      {u"none", 0},
  };
  for (const Mode& m : modes) {
    CSliderUI slider;
    slider.SetAttribute(u"show_value_type", m.value);
    EXPECT_EQ(slider.GetBubbleMode(), m.want) << CUiString(m.value).ToUtf8();
  }
  // Bits already set stay set.
  CSliderUI both;
  both.SetAttribute(u"show_value_type", u"always_show");
  both.SetAttribute(u"show_value_type", u"hover_show");
  EXPECT_EQ(both.GetBubbleMode(), CSliderUI::kBubbleAlways | CSliderUI::kBubbleOnHover);

  CSliderUI slider;
  EXPECT_EQ(std::u16string(slider.GetClass()), u"SliderUI");
  EXPECT_EQ(slider.GetInterface(u"Slider"), static_cast<CControlUI*>(&slider));
  EXPECT_EQ(slider.GetInterface(u"Progress"), static_cast<CControlUI*>(&slider));
  EXPECT_EQ(slider.GetBubbleSize().cx, 32);
  EXPECT_EQ(slider.GetBubbleSize().cy, 20);
  EXPECT_EQ(slider.GetBubbleLayout(), u"Common/SliderValueWnd.xml");
  EXPECT_EQ(slider.GetMidValue(), CSliderUI::kNoMidValue);
  EXPECT_EQ(slider.GetThumbSize().cx, 10);
  slider.ApplyAttributeList(
      u"value_wnd_size=\"0,30\" value_wnd_text_padding=\"1,2,3,4\" value_wnd_bottom_padding=\"6\" "
      u"thumbsize=\"12px,14\" step=\"3\"");
  EXPECT_EQ(slider.GetBubbleSize().cy, 20);  // both sides must be above 0
  EXPECT_EQ(slider.GetBubbleTextPadding().bottom, 4);
  EXPECT_EQ(slider.GetBubbleBottomGap(), 6);
  EXPECT_EQ(slider.GetStep(), 3);
  slider.SetAttribute(u"value_wnd_size", u"40,24");
  EXPECT_EQ(slider.GetBubbleSize().cx, 40);
  // At 144 DPI lengths scale, "px" does not, and the bottom gap scales vertically.
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  CSliderUI scaled;
  EXPECT_EQ(scaled.GetBubbleSize().cx, 48);
  scaled.ApplyAttributeList(u"thumbsize=\"12px,14\" value_wnd_bottom_padding=\"6\"");
  EXPECT_EQ(scaled.GetThumbSize().cx, 12);
  EXPECT_EQ(scaled.GetThumbSize().cy, 21);
  EXPECT_EQ(scaled.GetBubbleBottomGap(), 9);
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
}

}  // namespace
}  // namespace UiLib
