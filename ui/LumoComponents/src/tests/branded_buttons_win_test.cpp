/*
 * Checks how the branded buttons react to the "colortype" and "sizetype" attributes and by which
 * names they can be identified. The buttons are created directly and examined without a window,
 * through the theme keys of their colours and the names of their styles. The primary and secondary
 * buttons take the same attributes but act on them differently, so the tests set both and compare
 * the outcome.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/LumoComponents/src/branded_buttons.h"
#include "ui/UiLib/Core/base/dpi.h"

namespace lumo {
namespace {

// Compares colours by theme key, so the tests do not depend on the colour a loaded theme gives
// that key.
std::u16string Key(const UiLib::ThemeColorValue& color) { return color.GetKey().GetData(); }

class BrandedButtons : public ::testing::Test {
 protected:
  void SetUp() override { UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
};

TEST_F(BrandedButtons, ColorTypeRecoloursOnlyTheSecondaryButton) {
  // Red and black use one key for both the normal and the disabled text, while the default type
  // has a separate disabled key. "Red" with a capital is not recognised and gives the default
  // type.
  const struct {
    const char16_t* value;
    int type;
    const char16_t* text;
    const char16_t* disabled;
  } cases[] = {
      {u"red", CommonButton::kColorRed, u"Text_5", u"Text_5"},
      {u"black", CommonButton::kColorBlack, u"Text_1", u"Text_1"},
      {u"default", CommonButton::kColorDefault, u"Text_4", u"Text_2"},
      {u"Red", CommonButton::kColorDefault, u"Text_4", u"Text_2"},
  };
  for (const auto& c : cases) {
    const std::string what = UiLib::CUiString(c.value).ToUtf8();
    SecondaryButton secondary;
    secondary.SetAttribute(u"colortype", c.value);
    EXPECT_EQ(secondary.GetColorType(), c.type) << what;
    EXPECT_EQ(Key(secondary.GetTextColor()), c.text) << what;
    EXPECT_EQ(Key(secondary.GetDisabledTextColor()), c.disabled) << what;

    PrimaryButton primary;
    // Read before the attribute is set, so the check holds whatever colour the primary button
    // starts with.
    const std::u16string before = Key(primary.GetTextColor());
    primary.SetAttribute(u"colortype", c.value);
    EXPECT_EQ(primary.GetColorType(), c.type) << what;
    EXPECT_EQ(Key(primary.GetTextColor()), before) << what << ": only stored";
  }
}

TEST_F(BrandedButtons, SizeTypeReplacesTheStyle) {
  SecondaryButton secondary;
  EXPECT_EQ(secondary.GetSizeType(), CommonButton::kSizeDefault);
  secondary.SetAttribute(u"sizetype", u"big");
  EXPECT_EQ(std::u16string(secondary.GetStyle().GetData()), u"common_big_secondary_btn_style");
  // An unknown size name acts as the default size: it replaces the big style set just before and
  // does not leave it in place.
  secondary.SetAttribute(u"sizetype", u"huge");
  EXPECT_EQ(std::u16string(secondary.GetStyle().GetData()), u"common_secondary_btn_style");

  PrimaryButton primary;
  primary.SetAttribute(u"sizetype", u"big");
  EXPECT_EQ(primary.GetSizeType(), CommonButton::kSizeBig);
  EXPECT_EQ(std::u16string(primary.GetStyle().GetData()), u"common_big_primary_btn_style");
  // Goes past the attribute's name lookup with a number that stands for no known size. The big
  // style set above must survive.
  primary.SetSizeType(7);
  EXPECT_EQ(std::u16string(primary.GetStyle().GetData()), u"common_big_primary_btn_style")
      << "other types are only stored";
}

TEST_F(BrandedButtons, ClassNamesAndInterfaces) {
  PrimaryButton primary;
  SecondaryButton secondary;
  StatusCoverButton cover;
  EXPECT_EQ(std::u16string(primary.GetClass()), u"PrimaryButton");
  EXPECT_EQ(primary.GetInterface(u"CommonButton"), &primary);
  // The two buttons share the "CommonButton" interface, but neither name of its own may lead to
  // the other.
  EXPECT_EQ(primary.GetInterface(u"SecondaryButton"), nullptr);
  EXPECT_NE(primary.GetInterface(u"Button"), nullptr);
  EXPECT_EQ(std::u16string(primary.GetDefaultStyleName()), u"common_primary_btn_style");
  EXPECT_EQ(secondary.GetInterface(u"CommonButton"), &secondary);
  EXPECT_EQ(std::u16string(secondary.GetDefaultStyleName()), u"common_secondary_btn_style");
  // For the cover button the two ways of asking disagree: GetClass says "CommonButton", yet
  // GetInterface does not answer to that name, so code must ask for "StatusCoverButton".
  EXPECT_EQ(std::u16string(cover.GetClass()), u"CommonButton");
  EXPECT_EQ(cover.GetInterface(u"CommonButton"), nullptr);
  EXPECT_EQ(cover.GetInterface(u"StatusCoverButton"), &cover);
  EXPECT_EQ(std::u16string(cover.GetDefaultStyleName()), u"cover_btn_light_bg_style");
}

}  // namespace
}  // namespace lumo
