/*
 * Checks how an icon control turns its "iconid" attribute into an image or a spinner and what size
 * it then asks for. Each test sets names in sequence and looks at the id, the background image,
 * the child count and the measured size, since the result can depend on the icon shown before.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/LumoComponents/src/icon.h"
#include "ui/LumoComponents/src/indicators/progress_indicators.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"

namespace lumo {
namespace {

std::u16string Image(const Icon& icon) { return icon.GetBkImage().GetData(); }

class IconControl : public ::testing::Test {
 protected:
  void SetUp() override { UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
  // The DPI object is shared by the whole process, so the 144 DPI case would otherwise carry over
  // into later tests.
  void TearDown() override { UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
  UiLib::testing::FakePaintManager manager_;
};

TEST_F(IconControl, NamedIconTakesItsScaledSize) {
  const struct {
    int dpi;
    int side;
  } cases[] = {{96, 48}, {144, 72}};
  // The natural side is 48 pixels at 96 DPI, so at 144 it is 48 * 144 / 96 = 72. Each case uses a
  // new icon created after the DPI is set.
  for (const auto& c : cases) {
    UiLib::CDPI::GetInstance()->InitWithScreenDpi(c.dpi, c.dpi);
    Icon icon;
    icon.SetManager(&manager_, nullptr, false);
    icon.SetAttribute(u"iconid", u"done");
    EXPECT_EQ(icon.GetIconId(), kIconDone);
    EXPECT_EQ(Image(icon), u"@image:icon_done");
    const SIZE size = icon.Measure({500, 500});
    EXPECT_EQ(size.cx, c.side) << c.dpi;
    EXPECT_EQ(size.cy, c.side) << c.dpi;
  }
}

TEST_F(IconControl, UnknownNamesGiveIdZero) {
  Icon icon;
  icon.SetAttribute(u"iconid", u"Done");
  EXPECT_EQ(icon.GetIconId(), kIconUnknown);
  EXPECT_EQ(Image(icon), u"") << "id 0 is already the id of a new icon";
  // Moves the icon away from id 0 first; only then is going back to 0 a change that sets an image.
  icon.SetAttribute(u"iconid", u"warn");
  EXPECT_EQ(Image(icon), u"@image:icon_warn");
  icon.SetAttribute(u"iconid", u"unkown");
  EXPECT_EQ(icon.GetIconId(), kIconUnknown);
  EXPECT_EQ(Image(icon), u"@image:icon_error") << "the table's id 0 shows the error icon";
}

TEST_F(IconControl, LoadingShowsOneSpinnerUntilAnotherIcon) {
  Icon icon;
  icon.SetManager(&manager_, nullptr, false);
  icon.SetAttribute(u"iconid", u"loading");
  // Setting the same name again must not add a second spinner.
  icon.SetAttribute(u"iconid", u"loading");
  ASSERT_EQ(icon.GetCount(), 1);
  EXPECT_NE(dynamic_cast<PictureArcLoadingUI*>(icon.GetItemAt(0)), nullptr);
  EXPECT_EQ(Image(icon), u"");
  EXPECT_EQ(icon.Measure({500, 500}).cx, 48);

  // Switching to an ordinary icon removes the spinner child and sets an image in its place.
  icon.SetAttribute(u"iconid", u"error");
  EXPECT_EQ(icon.GetCount(), 0);
  EXPECT_EQ(Image(icon), u"@image:icon_error");
}

TEST_F(IconControl, FixedSizeWins) {
  Icon icon;
  // The size is set before the icon, which shows that choosing an icon does not overwrite it with
  // 48.
  icon.SetFixedWidth(32);
  icon.SetFixedHeight(32);
  icon.SetAttribute(u"iconid", u"grouplive");
  const SIZE size = icon.Measure({500, 500});
  EXPECT_EQ(size.cx, 32);
  EXPECT_EQ(size.cy, 32);
  EXPECT_EQ(Image(icon), u"@image:icon_group_live");
}

}  // namespace
}  // namespace lumo
