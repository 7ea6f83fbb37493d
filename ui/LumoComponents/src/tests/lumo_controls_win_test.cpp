/*
 * Starts the UI engine and creates controls by tag from the registry that the start-up has filled.
 * A table pairs each tag with a type check and, for the styled check boxes, with the expected
 * default style. Further checks cover what the table cannot show, namely that related classes stay
 * distinct and that unknown tags create nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/LumoComponents/src/layouts/axis_layouts.h"
#include "ui/LumoComponents/src/branded_buttons.h"
#include "ui/LumoComponents/src/layouts/grid_layout.h"
#include "ui/LumoComponents/src/icon.h"
#include "ui/LumoComponents/src/lumo_controls.h"
#include "ui/LumoComponents/src/layouts/overflow_hidden_wrapper.h"
#include "ui/LumoComponents/src/indicators/progress_indicators.h"
#include "ui/LumoComponents/src/reddot.h"
#include "ui/controls/ui_engine.h"

namespace UiLib {
namespace {

// Gives every type a plain function with the same signature, so the table can hold the checks as
// function pointers.
template <typename T>
bool Is(CControlUI* control) {
  return dynamic_cast<T*>(control) != nullptr;
}

// The registry the engine start-up fills: every tag it holds makes its own class.
TEST(LumoControls, EveryRegisteredTagMakesItsClass) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  LumoEngine* engine = StartUiEngine(GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(engine, nullptr);
  ControlRegister* registry = engine->GetControlRegister();
  ASSERT_NE(registry, nullptr);
  // The rows are written by hand and not read from the registry, so a newly registered tag is
  // tested only once it has a row. The check boxes are matched by their template base and number,
  // because their own classes are local to the file that registers them.
  const struct {
    const char16_t* tag;
    bool (*is)(CControlUI*);
    const char16_t* style;  // null: not a styled check box
  } cases[] = {
      {u"CommonCheckBox", &Is<LumoStyledControl<CCheckBoxUI, 0>>, u"common_checkbox_style"},
      {u"CommonPartCheckBox", &Is<LumoStyledControl<CCheckBoxUI, 1>>,
       u"common_checkbox_part_style"},
      {u"CommonRadioCheckBox", &Is<LumoStyledControl<CCheckBoxUI, 2>>, u"common_radio_style"},
      {u"CommonHookCheckBox", &Is<LumoStyledControl<CCheckBoxUI, 3>>,
       u"common_checkbox_hook_style"},
      {u"PictureArcLoading", &Is<lumo::PictureArcLoadingUI>, nullptr},
      {u"PictureArcProgress", &Is<lumo::PictureArcProgressUI>, nullptr},
      {u"Reddot", &Is<lumo::Reddot>, nullptr},
      {u"ReddotNumber", &Is<lumo::ReddotNumber>, nullptr},
      {u"CircleProgress", &Is<lumo::CircleProgressUI>, nullptr},
      {u"RowLayout", &Is<lumo::CRowLayoutUI>, nullptr},
      {u"ColumnLayout", &Is<lumo::CColumnLayoutUI>, nullptr},
      {u"GridLayout", &Is<lumo::CGridLayout>, nullptr},
      {u"OverflowHiddenWrapper", &Is<lumo::COverflowHiddenWrapperUI>, nullptr},
      {u"Icon", &Is<lumo::Icon>, nullptr},
      {u"PrimaryButton", &Is<lumo::PrimaryButton>, nullptr},
      {u"SecondaryButton", &Is<lumo::SecondaryButton>, nullptr},
      {u"StatusCoverButton", &Is<lumo::StatusCoverButton>, nullptr},
  };
  for (const auto& c : cases) {
    const std::string tag = CUiString(c.tag).ToUtf8();
    // The caller owns what Create returns, so each control is deleted at the end of its pass.
    std::unique_ptr<CControlUI> control(registry->Create(c.tag));
    ASSERT_NE(control, nullptr) << tag;
    EXPECT_TRUE(c.is(control.get())) << tag;
    // The remaining checks concern the names and style that the check box variants get from their
    // shared base.
    if (c.style == nullptr) continue;
    EXPECT_EQ(std::u16string_view(control->GetClass()), c.tag);
    EXPECT_EQ(std::u16string_view(control->GetDefaultStyleName()), c.style);
    EXPECT_EQ(control->GetInterface(c.tag), control.get());
    EXPECT_NE(control->GetInterface(u"Option"), nullptr) << "answers as an option does";
  }
  std::unique_ptr<CControlUI> plain_reddot(registry->Create(u"Reddot"));
  // A ReddotNumber would also pass the Reddot row of the table, so this makes sure the plain tag
  // gives the plain class.
  EXPECT_FALSE(Is<lumo::ReddotNumber>(plain_reddot.get()));
  std::unique_ptr<CControlUI> check(registry->Create(u"CommonCheckBox"));
  // Each variant answers to its own name and to its base's names, but not to that of a sibling.
  EXPECT_EQ(check->GetInterface(u"CommonRadioCheckBox"), nullptr);
  EXPECT_EQ(registry->Create(u"commoncheckbox"), nullptr) << "tags compare case-sensitively";
  // The plain check box is not among the tags registered here, although the variants derive from
  // it.
  EXPECT_EQ(registry->Create(u"CheckBox"), nullptr);
  StopUiEngine();
}

}  // namespace
}  // namespace UiLib
