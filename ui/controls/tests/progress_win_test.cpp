#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/progress.h"
#include "ui/controls/testing/fill_test_support.h"

namespace UiLib {
namespace {

using testing::FakePaintManager;
using testing::ModifierGdi;

class ProgressFill : public ::testing::Test {
 protected:
  void SetUp() override { CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
  std::vector<std::string> Paint(CProgressUI& bar, RECT pos) {
    bar.SetManager(&manager_, nullptr, false);
    bar.SetPos(pos);
    gdi_.TakeCalls();
    bar.PaintStatusImageGdi(nullptr);
    return gdi_.TakeCalls();
  }
  FakePaintManager manager_;
  ModifierGdi gdi_;
};

TEST_F(ProgressFill, FillsFollowTheValueInEitherDirection) {
  struct Case {
    const char16_t* attributes;
    RECT pos;
    const char* want;
  } const cases[] = {
      // 50 of 0..100 on 200 pixels: 100 pixels from the left.
      {u"foreimage=\"bar.png\" value=\"50\"", {10, 5, 210, 17}, "image:bar.png|dest='0,0,100,12'"},
      // Vertical, 25 of 0..100 on 100 pixels: the bottom 25.
      {u"foreimage=\"bar.png\" hor=\"false\" value=\"25\"",
       {0, 0, 20, 100},
       "image:bar.png|dest='0,75,20,100'"},
      // Not stretched: the same rectangle as the source, so the image is cropped.
      {u"foreimage=\"bar.png\" isstretchfore=\"false\" min=\"0\" max=\"200\" value=\"100\"",
       {0, 0, 200, 12},
       "image:bar.png|dest='0,0,100,12' source='0,0,100,12'"},
      // Negative ranges and a value below the minimum.
      {u"foreimage=\"bar.png\" min=\"-50\" max=\"50\" value=\"-60\"",
       {0, 0, 100, 12},
       "image:bar.png|dest='0,0,0,12'"},
      // A fore colour is anchored at the control's own corner.
      {u"forecolor=\"#FF00FF00\" value=\"50\"", {40, 30, 140, 42}, "color:FF00FF00@40,30,90,42"},
  };
  for (const Case& c : cases) {
    CProgressUI bar;
    bar.ApplyAttributeList(c.attributes);
    EXPECT_EQ(Paint(bar, c.pos), std::vector<std::string>{c.want})
        << CUiString(c.attributes).ToUtf8();
  }
  // Neither an image nor a colour: nothing.
  CProgressUI plain;
  plain.SetValue(40);
  EXPECT_TRUE(Paint(plain, {0, 0, 100, 12}).empty());
}

TEST_F(ProgressFill, PaintNormalisesTheRangeAndValue) {
  CProgressUI over;
  over.ApplyAttributeList(u"foreimage=\"bar.png\" value=\"150\"");
  EXPECT_EQ(over.GetValue(), 150);  // stored as given
  EXPECT_EQ(Paint(over, {0, 0, 200, 12}),
            std::vector<std::string>{"image:bar.png|dest='0,0,200,12'"});
  EXPECT_EQ(over.GetValue(), 100);

  CProgressUI flat;
  flat.ApplyAttributeList(u"forecolor=\"#FF000000\" min=\"5\" max=\"5\" value=\"5\"");
  Paint(flat, {0, 0, 60, 12});
  EXPECT_EQ(flat.GetMaxValue(), 6);
  EXPECT_EQ(flat.GetValue(), 5);
}

TEST_F(ProgressFill, AFailedImageIsForgottenAndUnitsAreUnscaled) {
  CProgressUI bar;
  bar.ApplyAttributeList(u"foreimage=\"missing.png\" value=\"10\"");
  EXPECT_EQ(Paint(bar, {0, 0, 100, 12}).size(), 1u);
  EXPECT_TRUE(bar.GetForeImage().IsEmpty());
  EXPECT_TRUE(Paint(bar, {0, 0, 100, 12}).empty());

  // At 144 DPI the 150-pixel fill is 100 units of the image's 96-DPI space.
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  CProgressUI scaled;
  EXPECT_EQ(scaled.GetFixedHeight(), 18);
  scaled.ApplyAttributeList(u"foreimage=\"bar.png\" value=\"50\"");
  EXPECT_EQ(Paint(scaled, {0, 0, 300, 18}),
            std::vector<std::string>{"image:bar.png|dest='0,0,100,12'"});
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
}

TEST(Progress, NamesDefaultsAndRepaints) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  FakePaintManager manager;
  CProgressUI bar;
  bar.SetManager(&manager, nullptr, false);
  bar.SetPos({0, 0, 100, 12});
  EXPECT_EQ(std::u16string(bar.GetClass()), u"ProgressUI");
  EXPECT_EQ(bar.GetInterface(u"Progress"), &bar);
  EXPECT_EQ(bar.GetInterface(u"Label"), &bar);
  EXPECT_EQ(bar.GetTextStyle(), uint32_t(DT_CENTER | DT_SINGLELINE));
  EXPECT_EQ(bar.GetFixedHeight(), 12);
  EXPECT_TRUE(bar.IsHorizontal());
  EXPECT_TRUE(bar.IsStretchForeImage());
  EXPECT_EQ(bar.GetMaxValue(), 100);
  // An unchanged image or colour asks for no repaint; a number always does.
  bar.SetForeImage(u"a.png");
  manager.invalidated.clear();
  bar.SetForeImage(u"a.png");
  bar.SetForeColor(ThemeColorValue());
  bar.SetHorizontal(true);
  EXPECT_TRUE(manager.invalidated.empty());
  bar.SetValue(0);
  EXPECT_EQ(manager.invalidated.size(), 1u);
  // Numbers are plain decimals, not scaled; other names reach the label.
  bar.ApplyAttributeList(u"max=\"300px\" textcolor=\"#FF112233\"");
  EXPECT_EQ(bar.GetMaxValue(), 300);
  EXPECT_EQ(bar.GetTextColor().GetColor(), 0xFF112233u);
}

}  // namespace
}  // namespace UiLib
