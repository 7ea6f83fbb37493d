// The progress bar, the text control and the image button in a real skinned window under
// Wine, with the images of the engine package: what the screen shows of each in its states,
// and a link clicked with the mouse.
#include <gtest/gtest.h>

#include <string>

#include "ui/controls/image_button.h"
#include "ui/controls/progress.h"
#include "ui/controls/testing/packaged_skin_window.h"
#include "ui/controls/text.h"

namespace UiLib {
namespace {

// Same as the size in the layout, since the shot is taken with these.
constexpr int kWidth = 360;
constexpr int kHeight = 270;

// The sizes give the pixel counts checked below: bars 240 wide and 12 high, a vertical one of 12
// by 64, and images of 16 by 16. The Default values are attribute lists inside an attribute, hence
// the escaped quotes. The controls "coloured", "disabled" and "above" are not looked up by a test
// and appear only in the saved picture.
constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="360,270">
  <Font name="WenQuanYi Micro Hei" size="13" default="true"/>
  <Default name="Progress" value="bkcolor=&quot;#FFE5E6EB&quot; foreimage=&quot;lumo\Buttons\common_button_primary_default.png&quot;"/>
  <Default name="ImageButton" value="width=&quot;76&quot; imagewidth=&quot;16&quot; imageheight=&quot;16&quot; imagepadding=&quot;0,0,4,0&quot; normalimage=&quot;lumo\icons\icon_done.png&quot; hotimage=&quot;lumo\icons\icon_warn.png&quot; pushedimage=&quot;lumo\Buttons\common_button_primary_click.png&quot; bkcolor=&quot;#FFF2F3F5&quot; hotbkcolor=&quot;#FFE5E6EB&quot; pushedbkcolor=&quot;#FFD0D3D9&quot; textcolor=&quot;#FF1F2329&quot;"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="20,16,20,16" childpadding="14">
    <HorizontalLayout height="64" childpadding="24">
      <VerticalLayout width="240" childpadding="10">
        <Progress name="half" height="12" value="50"/>
        <Progress name="cropped" height="12" min="0" max="200" value="50" isstretchfore="false"/>
        <Progress name="coloured" height="18" value="70" foreimage="" forecolor="#FF34C724" text="70%" textcolor="#FF1F2329"/>
      </VerticalLayout>
      <Progress name="vertical" hor="false" width="12" height="64" value="25"/>
    </HorizontalLayout>
    <Text name="links" height="60" showhtml="true" textcolor="#FF1F2329" text="Read the &lt;a terms&gt;terms of use&lt;/a&gt; and the &lt;a privacy&gt;privacy policy&lt;/a&gt; before you go on. 请阅读&lt;a cn&gt;用户协议&lt;/a&gt;。"/>
    <Text name="disabled" height="20" enabled="false" text="A disabled text, 已停用"/>
    <HorizontalLayout height="44" childpadding="8">
      <ImageButton name="normal" text="Save"/>
      <ImageButton name="hot" text="Save"/>
      <ImageButton name="pushed" text="Save"/>
      <ImageButton name="above" imagepos="top" imagepadding="0,0,0,2" text="保存"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// Holds the window for one test; a test opens it first and then finds its controls by name.
class StandardControlsInWindow : public ::testing::Test {
 protected:
  void Open(POINT at) {
    // Checked first because the layout's images come from the packages.
    ASSERT_TRUE(packaged_.HasPackages());
    ASSERT_NE(packaged_.Open(kLayout, at), nullptr);
  }
  template <typename T>
  T* Find(const char16_t* name) {
    return packaged_.window().Find<T>(name);
  }
  // Pixels of the colour inside a control's rectangle on the screen shot.
  static int Count(const pavoke::testing::ScreenCapture& shot, RECT r, uint32_t rgb) {
    // The right and bottom edges are excluded, as usual for a RECT. The mask drops the top byte,
    // and the rest must match exactly, so blended pixels at the edge of an image are not counted.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += (shot.at(x, y) & 0xFFFFFF) == rgb;
    }
    return n;
  }

  testing::PackagedSkinWindow packaged_;
};

TEST_F(StandardControlsInWindow, EachControlInItsStates) {
  Open({40, 420});
  auto* hot = Find<CImageButtonUI>(u"hot");
  auto* pushed = Find<CImageButtonUI>(u"pushed");
  ASSERT_NE(hot, nullptr);
  ASSERT_NE(pushed, nullptr);
  // The states are set directly, since a single pointer could not hover over one button and press
  // another in the same shot.
  hot->SetButtonState(CButtonUI::kStateHot);
  pushed->SetButtonState(CButtonUI::kStatePushed);
  const pavoke::testing::ScreenCapture shot =
      packaged_.Shot("standard_controls.png", kWidth, kHeight);
  // The path of the saved picture is printed with a failed check.
  const auto file = shot.SaveArtefact("standard_controls.png");

  // Half of the bar is blue from the left; the cropped one a quarter; the vertical one its
  // bottom quarter.
  const RECT half = Find<CProgressUI>(u"half")->GetPos();
  // The height of the bar. A value of 50 out of 100 fills 120 of the 240 columns, so 120 x 12 =
  // 1440 pixels must be blue, and none to the right of them.
  const int bar = half.bottom - half.top;
  EXPECT_EQ(Count(shot, {half.left, half.top, half.left + 120, half.bottom}, 0x3370FF), 120 * bar)
      << file;
  EXPECT_EQ(Count(shot, {half.left + 120, half.top, half.right, half.bottom}, 0x3370FF), 0);
  const RECT cropped = Find<CProgressUI>(u"cropped")->GetPos();
  // 50 in a range of 0 to 200 is a quarter, so 60 of 240 columns. The count covers the whole bar
  // and so proves the amount of blue, not its place.
  EXPECT_EQ(Count(shot, cropped, 0x3370FF), 60 * (cropped.bottom - cropped.top)) << file;
  const RECT vertical = Find<CProgressUI>(u"vertical")->GetPos();
  // 25 percent of 64 rows is 16, filled from the bottom over the full width of 12: 192 pixels,
  // with nothing blue above them.
  EXPECT_EQ(
      Count(shot, {vertical.left, vertical.bottom - 16, vertical.right, vertical.bottom}, 0x3370FF),
      16 * 12)
      << file;
  EXPECT_EQ(
      Count(shot, {vertical.left, vertical.top, vertical.right, vertical.bottom - 16}, 0x3370FF),
      0);
  // The image buttons' state images sit in their image rectangles.
  struct Button {
    const char16_t* name;
    // A colour found in that state's image. The three differ, so a button showing another state's
    // image fails.
    uint32_t image;
  } const buttons[] = {{u"normal", 0x34C724}, {u"hot", 0xFF8800}, {u"pushed", 0x19387F}};
  for (const Button& b : buttons) {
    const RECT image = Find<CImageButtonUI>(b.name)->GetImageRect();
    // The image covers 16 x 16 = 256 pixels, so the limit of 100 leaves room for its other colours
    // and soft edges.
    EXPECT_GT(Count(shot, image, b.image), 100) << CUiString(b.name).ToUtf8() << " " << file;
  }
}

TEST_F(StandardControlsInWindow, AClickOnALinkSendsLink) {
  Open({420, 40});
  auto* text = Find<CTextUI>(u"links");
  ASSERT_NE(text, nullptr);
  // The layout's text has three anchors: terms, privacy and cn. Index 1 is therefore the privacy
  // policy.
  ASSERT_EQ(text->GetLinkCount(), 3);
  const RECT second = text->GetLinkRect(1);
  const POINT at{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
  // Move, press and release follow each other as they do with a real mouse, and together must send
  // exactly one notification.
  packaged_.Mouse(WM_MOUSEMOVE, at);
  packaged_.Mouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
  packaged_.Mouse(WM_LBUTTONUP, at);
  EXPECT_EQ(packaged_.window().Count("link", "links"), 1);
  // Beside the links nothing is sent.
  packaged_.Mouse(WM_LBUTTONDOWN, {text->GetPos().right - 2, text->GetPos().bottom - 2},
                  MK_LBUTTON);
  // The release is in the bottom right corner, 2 pixels inside the control, so the text control
  // gets the click but no link is under it. The count therefore stays at 1.
  packaged_.Mouse(WM_LBUTTONUP, {text->GetPos().right - 2, text->GetPos().bottom - 2});
  EXPECT_EQ(packaged_.window().Count("link", "links"), 1);
}

}  // namespace
}  // namespace UiLib
