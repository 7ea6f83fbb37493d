#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/button.h"
#include "ui/controls/testing/control_test_support.h"

namespace UiLib {
namespace {

using testing::At;
using testing::FakePaintManager;
using testing::Key;
using testing::OneFontHost;
using testing::RecordingGdi;
using testing::Surface;
using Calls = std::vector<std::string>;

class Button : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    button_.SetManager(&manager_, nullptr, false);
    button_.SetPos({0, 0, 80, 30});
  }
  int Clicks(WPARAM wparam) const {
    int n = 0;
    for (const auto& [sender, type, w] : manager_.notifications) {
      n += type == u"click" && w == wparam;
    }
    return n;
  }
  Calls Paint() {
    gdi_.calls.clear();
    button_.DoPaint(nullptr, {0, 0, 80, 30});
    return gdi_.TakeCalls();
  }
  void Send(UiEvent e) { button_.Event(e); }

  RecordingGdi gdi_;
  FakePaintManager manager_;
  CButtonUI button_;
};

TEST_F(Button, StateImageOrder) {
  button_.ApplyAttributeList(
      u"normalimage=\"normal\" hotimage=\"hot\" hotforeimage=\"hotfore\" pushedimage=\"pushed\" "
      u"pushedforeimage=\"pushedfore\" focusedimage=\"focused\" foreimage=\"fore\" "
      u"hotbkcolor=\"#FF112233\" pushedbkcolor=\"#FF445566\" normalcoverimage=\"ncover\" "
      u"hotcoverimage=\"hcover\" pushedcoverimage=\"pcover\"");
  EXPECT_EQ(Paint(), (Calls{"image:normal", "image:fore", "image:ncover"}));

  Send(At(kEventMouseEnter, 5, 5));
  EXPECT_EQ(Paint(), (Calls{"color:FF112233", "image:hot", "image:hotfore", "image:hcover"}));

  // Pushed with a pushed fore image goes on to the normal image and the fore image.
  Send(At(kEventButtonDown, 5, 5));
  EXPECT_EQ(Paint(), (Calls{"color:FF445566", "image:pushed", "image:pushedfore", "image:normal",
                            "image:fore", "image:pcover"}));
  // Dragged outside: no longer pushed, still hot.
  Send(At(kEventMouseMove, 200, 5));
  EXPECT_EQ(Paint(), (Calls{"color:FF112233", "image:hot", "image:hotfore", "image:hcover"}));
  Send(At(kEventButtonUp, 200, 5));

  button_.SetAttribute(u"hotforeimage", u"");
  button_.SetAttribute(u"pushedforeimage", u"");
  EXPECT_EQ(Paint(), (Calls{"color:FF112233", "image:hot", "image:fore", "image:hcover"}));
  Send(At(kEventButtonDown, 5, 5));
  EXPECT_EQ(Paint(), (Calls{"color:FF445566", "image:pushed", "image:fore", "image:pcover"}));
  Send(At(kEventMouseLeave, 200, 5));
  EXPECT_EQ(button_.GetButtonState(), 0u);

  // The label side takes focus only in keyboard-focus mode.
  manager_.keyboard_focus = true;
  UiEvent focus{kEventSetFocus};
  Send(focus);
  // The focused cover is chosen and, being unset, nothing covers the button.
  EXPECT_EQ(Paint(), (Calls{"image:focused", "image:fore"}));
}

// Each state's fill for every way a skin gives its colours: a state without its own colour is
// one step darker than the state before it, so a press is never lighter than a hover and never
// the normal colour again; a state image of its own takes no derived fill.
TEST_F(Button, EveryStateHasAFillDarkerThanTheOneBefore) {
  struct Case {
    const char16_t* skin;
    Calls normal, hot, pushed;
  } const cases[] = {
      // "取消": a normal and a hover colour, no pressed one.
      {u"bkcolor=\"#FFF2F3F5\" hotbkcolor=\"#FFE5E6EB\"",
       {"color:FFF2F3F5"},
       {"color:FFF2F3F5", "color:FFE5E6EB"},
       {"color:FFF2F3F5", "color:FFCECFD3"}},
      // The fuzzy arrow: a hover colour only, over the card.
      {u"hotbkcolor=\"#FFE5E6EB\"", {}, {"color:FFE5E6EB"}, {"color:FFCECFD3"}},
      // A normal colour only: both states derived.
      {u"bkcolor=\"#FF3370FF\"",
       {"color:FF3370FF"},
       {"color:FF3370FF", "color:FF2D64E5"},
       {"color:FF3370FF", "color:FF285ACE"}},
      // All three given: the skin's own.
      {u"bkcolor=\"#FF3370FF\" hotbkcolor=\"#FF4E83FD\" pushedbkcolor=\"#FF245BDB\"",
       {"color:FF3370FF"},
       {"color:FF3370FF", "color:FF4E83FD"},
       {"color:FF3370FF", "color:FF245BDB"}},
      // Translucent colours keep their alpha.
      {u"bkcolor=\"#80FFFFFF\"",
       {"color:80FFFFFF"},
       {"color:80FFFFFF", "color:80E5E5E5"},
       {"color:80FFFFFF", "color:80CECECE"}},
      // Nothing to derive from: nothing drawn.
      {u"", {}, {}, {}},
      // State images of their own: no derived fill under them.
      {u"bkcolor=\"#FFF2F3F5\" hotimage=\"hot\" pushedimage=\"pushed\"",
       {"color:FFF2F3F5"},
       {"color:FFF2F3F5", "image:hot"},
       {"color:FFF2F3F5", "image:pushed"}},
  };
  for (const Case& c : cases) {
    CButtonUI button;
    button.SetManager(&manager_, nullptr, false);
    button.SetPos({0, 0, 80, 30});
    button.ApplyAttributeList(c.skin);
    const auto paint = [&] {
      gdi_.calls.clear();
      button.DoPaint(nullptr, {0, 0, 80, 30});
      return gdi_.TakeCalls();
    };
    SCOPED_TRACE(CUiString(c.skin).ToUtf8());
    EXPECT_EQ(paint(), c.normal);
    UiEvent enter = At(kEventMouseEnter, 5, 5);
    button.Event(enter);
    EXPECT_EQ(paint(), c.hot);
    UiEvent down = At(kEventButtonDown, 5, 5);
    button.Event(down);
    EXPECT_EQ(paint(), c.pushed);
    UiEvent up = At(kEventButtonUp, 5, 5);
    button.Event(up);
  }
}

TEST_F(Button, KeyboardFocusImageOrColour) {
  button_.ApplyAttributeList(
      u"normalimage=\"normal\" focusedimage=\"focused\" foreimage=\"fore\" "
      u"keyboardfocusedbkcolor=\"#FF00FF00\"");
  manager_.keyboard_focus = true;
  UiEvent focus{kEventSetFocus};
  Send(focus);
  // The colour fills the button, and neither the focused nor the normal image is drawn.
  EXPECT_EQ(Paint(), (Calls{"color:FF00FF00"}));
  button_.SetAttribute(u"keyboardfocusedimage", u"kbd");
  EXPECT_EQ(Paint(), (Calls{"image:kbd", "image:fore"}));
  manager_.keyboard_focus = false;
  EXPECT_EQ(Paint(), (Calls{"image:focused", "image:fore"}));
}

TEST_F(Button, ImagesThatFailAreTriedOnce) {
  button_.ApplyAttributeList(
      u"normalimage=\"normal\" disabledimage=\"missing-disabled\" foreimage=\"fore\" "
      u"disabledcoverimage=\"dcover\"");
  button_.SetEnabled(false);
  EXPECT_EQ(Paint(),
            (Calls{"image:missing-disabled", "image:normal", "image:fore", "image:dcover"}));
  EXPECT_EQ(Paint(), (Calls{"image:normal", "image:fore", "image:dcover"}));
  button_.SetAttribute(u"disabledimage", u"disabled");
  EXPECT_EQ(Paint(), (Calls{"image:disabled", "image:fore", "image:dcover"}));
}

TEST_F(Button, ClickRules) {
  // A release inside after a press inside clicks; a release outside does not.
  Send(At(kEventButtonDown, 5, 5));
  EXPECT_EQ(button_.GetButtonState(),
            uint32_t(CButtonUI::kStatePushed | CButtonUI::kStateCaptured));
  Send(At(kEventButtonUp, 5, 5));
  EXPECT_EQ(Clicks(1), 1);
  Send(At(kEventButtonDown, 5, 5));
  Send(At(kEventMouseMove, 100, 5));
  EXPECT_EQ(button_.GetButtonState() & CButtonUI::kStatePushed, 0u);
  Send(At(kEventButtonUp, 100, 5));
  EXPECT_EQ(Clicks(1), 1);
  EXPECT_EQ(button_.GetButtonState() & CButtonUI::kStateCaptured, 0u);
  // A press outside never captures.
  Send(At(kEventButtonDown, 100, 5));
  Send(At(kEventButtonUp, 5, 5));
  EXPECT_EQ(Clicks(1), 1);

  // Keys: Space and Return while the keyboard is enabled.
  Send(Key(VK_SPACE));
  Send(Key(VK_RETURN));
  EXPECT_EQ(Clicks(1), 3);
  button_.SetKeyboardEnabled(false);
  Send(Key(VK_SPACE));
  EXPECT_EQ(Clicks(1), 3);
  button_.SetKeyboardEnabled(true);

  // Disabled: nothing, unless "click_force_notify", and then wParam is 0.
  button_.SetEnabled(false);
  Send(At(kEventButtonDown, 5, 5));
  Send(At(kEventButtonUp, 5, 5));
  EXPECT_EQ(Clicks(0), 0);
  button_.SetAttribute(u"CLICK_FORCE_NOTIFY", u"TRUE");
  EXPECT_TRUE(button_.IsClickForceNotify());
  Send(At(kEventButtonDown, 5, 5));
  EXPECT_NE(button_.GetButtonState() & CButtonUI::kStatePushed, 0u);
  Send(At(kEventButtonUp, 5, 5));
  EXPECT_EQ(Clicks(0), 1);
  EXPECT_EQ(Clicks(1), 3);

  // A hidden button never clicks.
  button_.SetEnabled(true);
  button_.SetVisible(false);
  EXPECT_FALSE(button_.Activate());
}

TEST_F(Button, MouseDisabledPassesMouseEventsOn) {
  CButtonUI parent;
  parent.SetManager(&manager_, nullptr, false);
  parent.SetPos({0, 0, 80, 30});
  button_.SetManager(&manager_, &parent, false);
  button_.SetMouseEnabled(false);
  Send(At(kEventButtonDown, 5, 5));
  Send(At(kEventButtonUp, 5, 5));
  EXPECT_EQ(button_.GetButtonState(), 0u);
  ASSERT_EQ(manager_.notifications.size(), 1u);
  EXPECT_EQ(std::get<0>(manager_.notifications[0]), &parent);
}

TEST_F(Button, CursorFlagsAndAttributes) {
  EXPECT_EQ(button_.GetControlFlags(), 3u);
  button_.SetEnabled(false);
  EXPECT_EQ(button_.GetControlFlags(), 1u);
  button_.SetEnabled(true);

  SetCursor(nullptr);
  UiEvent cursor{kEventSetCursor};
  Send(cursor);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
  button_.SetAttribute(u"cursor", u"arrow");
  Send(cursor);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
  button_.SetAttribute(u"cursor", u"hand");
  EXPECT_EQ(button_.GetCursorId(), 32649);

  // Only the button class itself paints on the canvas.
  struct Derived : CButtonUI {};
  Derived derived;
  EXPECT_TRUE(button_.SupportsCanvasDraw());
  EXPECT_FALSE(derived.SupportsCanvasDraw());
  EXPECT_EQ(button_.GetInterface(u"Button"), &button_);
  EXPECT_EQ(button_.GetInterface(u"Label"), &button_);

  button_.SetAttribute(u"hottext", u"@str:9999");
  EXPECT_EQ(button_.GetHotText(), u"@str:9999");
  button_.SetAttribute(u"hottext", u"Over");
  EXPECT_EQ(button_.GetHotText(), u"Over");
}

TEST_F(Button, TextColoursFollowTheState) {
  OneFontHost host;
  manager_.gdi_host = &host;
  button_.ApplyAttributeList(
      u"text=\"Ok\" textcolor=\"#FF0000FF\" hottextcolor=\"#FFFF0000\" hottext=\"HOT\" "
      u"pushedtextcolor=\"#FF00C000\"");
  auto paint = [&](uint32_t rgb) {
    Surface s(80, 30);
    button_.DoPaint(s.dc(), {0, 0, 80, 30});
    return s.Count(rgb, {0, 0, 80, 30});
  };
  EXPECT_GT(paint(0x0000FF), 5);
  Send(At(kEventMouseEnter, 5, 5));
  const int hot = paint(0xFF0000);
  EXPECT_GT(hot, 5);
  Send(At(kEventButtonDown, 5, 5));
  EXPECT_GT(paint(0x00C000), 5);
  Send(At(kEventButtonUp, 5, 5));
  Send(At(kEventMouseLeave, 200, 5));
  EXPECT_EQ(paint(0xFF0000), 0);
  // The hot text is wider than "Ok".
  EXPECT_GT(hot, paint(0x0000FF));

  // On the canvas the button draws its text too.
  std::vector<uint32_t> px(80 * 30, 0);
  auto canvas = qvr::Canvas::MakeRasterDirect(
      {80, 30, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, px.data(), 80 * 4);
  button_.Draw(ComptibleRenderContext(canvas, {0, 0, 80, 30}, nullptr));
  int blue = 0;
  for (uint32_t p : px) blue += (p & 0xFF) > 0x80 && (p >> 16 & 0xFF) < 0x40;
  EXPECT_GT(blue, 5);
}

// Exposes the kept canvas font.
class FontProbeButton : public CButtonUI {
 public:
  using CLabelUI::CanvasFont;
};

// The same face a size larger, as a new DPI makes the record again.
class LargerFontHost : public OneFontHost {
 public:
  const GdiFontInfo* GetFontInfoByRef(const ThemeFontValue& ref) override {
    larger_ = *OneFontHost::GetFontInfoByRef(ref);
    larger_.size = 21;
    return &larger_;
  }

 private:
  GdiFontInfo larger_;
};

TEST_F(Button, TheCanvasFontAndTextAreKeptUntilTheyChange) {
  OneFontHost host;
  FontProbeButton button;
  button.SetManager(&manager_, nullptr, false);
  button.SetPos({0, 0, 120, 30});
  manager_.gdi_host = &host;
  button.ApplyAttributeList(u"text=\"Ok\" textcolor=\"#FF0000FF\"");
  std::vector<uint32_t> px(120 * 30);
  auto canvas = qvr::Canvas::MakeRasterDirect(
      {120, 30, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, px.data(), 120 * 4);
  auto ink = [&] {
    std::fill(px.begin(), px.end(), 0u);
    button.Draw(ComptibleRenderContext(canvas, {0, 0, 120, 30}, nullptr));
    int n = 0;
    for (uint32_t p : px) n += (p >> 24) > 0x80;
    return n;
  };
  const int ok = ink();
  EXPECT_GT(ok, 5);
  const qvr::Font* first = button.CanvasFont().get();
  EXPECT_EQ(ink(), ok);
  EXPECT_EQ(button.CanvasFont().get(), first);
  // A new text is drawn, not the kept one.
  button.SetText(u"Wider text");
  const int wider = ink();
  EXPECT_GT(wider, ok);
  // A record of another size gets a font of its own, and the text is drawn in it.
  LargerFontHost larger;
  manager_.gdi_host = &larger;
  EXPECT_GT(ink(), wider);
  EXPECT_NE(button.CanvasFont().get(), first);
  EXPECT_EQ(button.CanvasFont()->getSize(), 21);
}

TEST_F(Button, ItemSizeFromTheFont) {
  OneFontHost host;
  manager_.gdi_host = &host;
  EXPECT_EQ(button_.EstimateItemSize({100, 100}).cy, host.TextHeight() + 8);
  button_.SetFixedHeight(20);
  EXPECT_EQ(button_.EstimateItemSize({100, 100}).cy, 20);
  button_.SetFixedHeight(kSizeWrapContent);
  button_.SetText(u"Measure me");
  const SIZE wrapped = button_.EstimateSize({300, 100});
  EXPECT_GT(wrapped.cy, 10);
  EXPECT_LT(wrapped.cy, 30);
}

TEST_F(Button, AccessibilityNode) {
  auto node = [&] {
    AxNodeData data;
    button_.GetAxNodeData(&data);
    return data;
  };
  struct Case {
    const char16_t* accessibility_name;
    const char16_t* text;
    const char16_t* tooltip;
    const char16_t* want;  // null: no name
  } const cases[] = {
      {u"", u"", u"", nullptr},
      {u"", u"", u"Send the report", u"Send the report"},
      {u"", u"Send", u"Send the report", u"Send"},
      // Unlike the label, the text does not replace the accessibility name.
      {u"Report", u"Send", u"Send the report", u"Report"},
      {u"Report", u"", u"", u"Report"},
  };
  for (const Case& c : cases) {
    button_.SetAccessibilityName(c.accessibility_name);
    button_.SetText(c.text);
    button_.SetToolTip(c.tooltip);
    const AxNodeData data = node();
    const std::string where = CUiString(c.accessibility_name).ToUtf8() + "/" +
                              CUiString(c.text).ToUtf8() + "/" + CUiString(c.tooltip).ToUtf8();
    EXPECT_EQ(data.role, kAxRolePushButton) << where;
    CUiString name;
    EXPECT_EQ(data.GetStringAttribute(kAxStrName, &name), c.want != nullptr) << where;
    if (c.want != nullptr) {
      EXPECT_EQ(name, c.want) << where;
    }
  }

  // Pressed while the mouse holds it down over the button; hot alone is not pressed.
  Send(At(kEventMouseEnter, 5, 5));
  EXPECT_FALSE(node().HasState(kAxStatePressed));
  Send(At(kEventButtonDown, 5, 5));
  EXPECT_TRUE(node().HasState(kAxStatePressed));
  Send(At(kEventMouseMove, 200, 5));
  EXPECT_FALSE(node().HasState(kAxStatePressed));
  Send(At(kEventMouseMove, 5, 5));
  EXPECT_TRUE(node().HasState(kAxStatePressed));
  Send(At(kEventButtonUp, 5, 5));
  EXPECT_FALSE(node().HasState(kAxStatePressed));

  manager_.focus = &button_;
  EXPECT_TRUE(node().HasState(kAxStateFocused));
  manager_.focus = nullptr;
  button_.SetEnabled(false);
  EXPECT_EQ(node().states, 0u);
}

TEST_F(Button, EnablingIsAStateChangeEveryTime) {
  testing::StateChangeWatch watch(&manager_, &button_);
  ASSERT_TRUE(watch.Ready());
  button_.SetEnabled(false);
  button_.SetEnabled(false);
  button_.SetEnabled(true);
  const LONG id = button_.GetAccessibilityId();
  EXPECT_GT(id, 0);
  EXPECT_EQ(watch.Take(3, 5000), (std::vector<LONG>{id, id, id}));
}

}  // namespace
}  // namespace UiLib
