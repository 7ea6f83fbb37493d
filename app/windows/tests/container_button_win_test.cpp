// The configuration menu's entries in a window of the engine: press, drag and release with
// posted mouse messages, the tooltips of the children and the colour attributes.
#include <gtest/gtest.h>

#include "app/windows/container_button.h"
#include "app/windows/tests/companion_window.h"
#include "ui/UiLib/Core/paint/ui_event.h"

namespace pavoke::app {
namespace {

using UiLib::qvContainerButtonUI;

// Each test posts mouse messages at points taken from the button's laid-out rectangle, then reads
// the button's state and the notifications counted by wnd_.
class ContainerButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.HasPackages());
    ASSERT_NE(wnd_.Open({40, 420}), nullptr);
    button_ = dynamic_cast<qvContainerButtonUI*>(wnd_.Find(u"about_btn"));
    ASSERT_NE(button_, nullptr);
  }
  // Posts the message and pumps the queue before returning, so the next line of a test already
  // sees its effect. The point is in client coordinates, the same space as the button's GetPos.
  void Mouse(UINT msg, POINT pt, WPARAM keys = 0) {
    PostMessageW(wnd_.GetHWND(), msg, keys, MAKELPARAM(pt.x, pt.y));
    windowstest::CompanionWindow::Pump();
  }
  // With a rectangle from y 100 to 140 the point lies at y 120, 60 pixels in from the left edge.
  POINT Inside() {
    const RECT r = button_->GetPos();
    return {r.left + 60, (r.top + r.bottom) / 2};
  }
  // Below the last entry, still in the window.
  POINT Outside() {
    const RECT r = button_->GetPos();
    return {r.left + 60, r.bottom + 100};
  }

  // Declared before wnd_, so the engine is destroyed after the window that runs on it. button_ is
  // only a pointer into wnd_'s control tree.
  windowstest::CompanionEngine engine_{96};
  windowstest::CompanionWindow wnd_{GetWindowSpec(CompanionWindow::kConfigMenu)};
  qvContainerButtonUI* button_ = nullptr;
};

TEST_F(ContainerButtonTest, ClicksOnlyWhenReleasedInside) {
  // Over the tip label: the children pass the mouse to the button.
  Mouse(WM_MOUSEMOVE, Inside());
  Mouse(WM_LBUTTONDOWN, Inside(), MK_LBUTTON);
  // Comparing with the whole mask demands both bits, 0x40 and 0x10; a test for nonzero would pass
  // with just one.
  EXPECT_EQ(button_->GetButtonState() & 0x50u, 0x50u);
  Mouse(WM_MOUSEMOVE, Outside(), MK_LBUTTON);
  EXPECT_EQ(button_->GetButtonState() & qvContainerButtonUI::kStatePushed, 0u);
  // No second press is sent: coming back with the button still held is enough to push it again.
  Mouse(WM_MOUSEMOVE, Inside(), MK_LBUTTON);
  EXPECT_NE(button_->GetButtonState() & qvContainerButtonUI::kStatePushed, 0u);
  Mouse(WM_LBUTTONUP, Inside());
  EXPECT_EQ(wnd_.Count("click", "about_btn"), 1);
  EXPECT_EQ(button_->GetButtonState() & 0x50u, 0u);

  // A press released outside adds no click. The count is cumulative, so it stays at the 1 left by
  // the first gesture.
  Mouse(WM_LBUTTONDOWN, Inside(), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, Outside(), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, Outside());
  EXPECT_EQ(wnd_.Count("click", "about_btn"), 1);
  EXPECT_EQ(button_->GetButtonState() & 0x50u, 0u);
}

TEST_F(ContainerButtonTest, DisabledSendsNothing) {
  button_->SetEnabled(false);
  Mouse(WM_LBUTTONDOWN, Inside(), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, Inside());
  for (WPARAM key : {VK_SPACE, VK_RETURN}) {
    UiLib::UiEvent event;
    event.Type = UiLib::kEventKeyDown;
    event.chKey = static_cast<char16_t>(key);
    // Keys are handed straight to the control, so the result does not depend on which control has
    // the focus.
    button_->Event(event);
  }
  EXPECT_EQ(wnd_.Count("click", "about_btn"), 0);
  // The same Return event clicks once the button is enabled, which shows that the zero above came
  // from the disabled state and not from a malformed event.
  button_->SetEnabled(true);
  UiLib::UiEvent event;
  event.Type = UiLib::kEventKeyDown;
  event.chKey = VK_RETURN;
  button_->Event(event);
  EXPECT_EQ(wnd_.Count("click", "about_btn"), 1);
}

TEST_F(ContainerButtonTest, ShowsTheTooltipOfTheChildUnderTheCursor) {
  UiLib::CControlUI* tip = wnd_.Find(u"about_tip_label");
  tip->SetToolTip(u"child tip");
  button_->SetToolTip(u"own tip");
  EXPECT_EQ(button_->GetToolTip().ToUtf8(), "own tip");
  button_->SetAttribute(u"childtooltips", u"true");
  const RECT r = tip->GetPos();
  POINT over{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // Control positions are client coordinates while SetCursorPos takes screen coordinates. The
  // tooltip is chosen by the real pointer's position, with no mouse message sent.
  ClientToScreen(wnd_.GetHWND(), &over);
  POINT was{};
  GetCursorPos(&was);
  SetCursorPos(over.x, over.y);
  const std::string over_child = button_->GetToolTip().ToUtf8();
  // Left of the icon, inside the button's inset: no child there.
  POINT beside{button_->GetPos().left + 4, (r.top + r.bottom) / 2};
  ClientToScreen(wnd_.GetHWND(), &beside);
  SetCursorPos(beside.x, beside.y);
  const std::string beside_children = button_->GetToolTip().ToUtf8();
  // Both tooltips were read while the pointer was in place; it is put back before they are
  // compared.
  SetCursorPos(was.x, was.y);
  EXPECT_EQ(over_child, "child tip");
  EXPECT_EQ(beside_children, "own tip");
}

TEST_F(ContainerButtonTest, PushedColourTakesPlainHexOnly) {
  struct Case {
    const char16_t* value;
    uint32_t argb;
  } const cases[] = {
      {u"#FF112233", 0xFF112233},
      {u"FF112233", 0xFF112233},
      {u"  #ff112233", 0xFF112233},
      {u"@color:app_brand", 0},
  };
  // The cases run on one button in order. The theme reference comes last, after 0xFF112233 was
  // set, so a result of 0 shows that it replaces the old colour instead of leaving it.
  for (const Case& c : cases) {
    button_->SetAttribute(u"pushbkcolor", c.value);
    EXPECT_EQ(button_->GetPushedBkColor(), c.argb) << UiLib::CUiString(c.value).ToUtf8();
  }
  // The hot colour resolves a theme reference; pressed wins over hot.
  button_->SetAttribute(u"hotbkcolor", u"@color:app_brand");
  button_->SetAttribute(u"pushbkcolor", u"#FF112233");
  Mouse(WM_MOUSEMOVE, Inside());
  EXPECT_EQ(button_->StateBkColor(), 0xFF3370FFu);
  Mouse(WM_LBUTTONDOWN, Inside(), MK_LBUTTON);
  EXPECT_EQ(button_->StateBkColor(), 0xFF112233u);
  Mouse(WM_LBUTTONUP, Inside());
}

}  // namespace
}  // namespace pavoke::app
