#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/LumoComponents/src/lumo_controls.h"

namespace UiLib {
namespace {

TEST(LumoControls, TheRegistryMakesTheStyledCheckBoxesAndIndicators) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  ControlRegister registry;
  FillLumoControlRegister(&registry);
  const struct {
    const char16_t* tag;
    const char16_t* style;  // null: not a styled check box
  } cases[] = {
      {u"CommonCheckBox", u"common_checkbox_style"},
      {u"CommonPartCheckBox", u"common_checkbox_part_style"},
      {u"CommonRadioCheckBox", u"common_radio_style"},
      {u"CommonHookCheckBox", u"common_checkbox_hook_style"},
      {u"PictureArcLoading", nullptr},
      {u"PictureArcProgress", nullptr},
      {u"Reddot", nullptr},
      {u"ReddotNumber", nullptr},
      {u"CircleProgress", nullptr},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CControlUI> control(registry.Create(c.tag));
    ASSERT_NE(control, nullptr);
    if (c.style == nullptr) continue;
    EXPECT_EQ(std::u16string_view(control->GetClass()), c.tag);
    EXPECT_EQ(std::u16string_view(control->GetDefaultStyleName()), c.style);
    EXPECT_EQ(control->GetInterface(c.tag), control.get());
    EXPECT_NE(control->GetInterface(u"Option"), nullptr) << "answers as an option does";
  }
  std::unique_ptr<CControlUI> check(registry.Create(u"CommonCheckBox"));
  EXPECT_EQ(check->GetInterface(u"CommonRadioCheckBox"), nullptr);
  EXPECT_EQ(registry.Create(u"commoncheckbox"), nullptr) << "tags compare case-sensitively";
  EXPECT_EQ(registry.Create(u"CheckBox"), nullptr);
}

}  // namespace
}  // namespace UiLib
