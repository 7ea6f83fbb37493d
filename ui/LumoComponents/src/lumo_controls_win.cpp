/*
 * Fills the engine's control registry with the classes that markup tags stand for. Each Register
 * call ties one tag to one class, and the registry can then create a control from the tag alone.
 * The check box variants are defined here because they differ only in their class name and default
 * theme style, which they hand to the shared template base.
 */
#include "ui/LumoComponents/src/lumo_controls.h"

#include "ui/LumoComponents/src/layouts/axis_layouts.h"
#include "ui/LumoComponents/src/branded_buttons.h"
#include "ui/LumoComponents/src/compositions/color_items.h"
#include "ui/LumoComponents/src/dropdown/dropdown_text_rich_edit.h"
#include "ui/LumoComponents/src/layouts/grid_layout.h"
#include "ui/LumoComponents/src/icon.h"
#include "ui/LumoComponents/src/layouts/overflow_hidden_wrapper.h"
#include "ui/LumoComponents/src/indicators/progress_indicators.h"
#include "ui/LumoComponents/src/reddot.h"
#include "ui/LumoComponents/src/compositions/rich_edit_composition.h"
#include "ui/LumoComponents/src/compositions/select_color_composition.h"

namespace UiLib {

namespace {

// Register gets only a type and a tag, so each variant binds its two strings in a constructor
// without arguments. The number gives each variant its own base type, which lets code outside this
// namespace tell them apart with dynamic_cast<LumoStyledControl<CCheckBoxUI, 0>*>. The class name
// has to match the tag used below, since GetInterface answers to that name.
class CommonCheckBox : public LumoStyledControl<CCheckBoxUI, 0> {
 public:
  CommonCheckBox() : LumoStyledControl(u"CommonCheckBox", u"common_checkbox_style") {}
};
class CommonPartCheckBox : public LumoStyledControl<CCheckBoxUI, 1> {
 public:
  CommonPartCheckBox() : LumoStyledControl(u"CommonPartCheckBox", u"common_checkbox_part_style") {}
};
class CommonRadioCheckBox : public LumoStyledControl<CCheckBoxUI, 2> {
 public:
  CommonRadioCheckBox() : LumoStyledControl(u"CommonRadioCheckBox", u"common_radio_style") {}
};
class CommonHookCheckBox : public LumoStyledControl<CCheckBoxUI, 3> {
 public:
  CommonHookCheckBox() : LumoStyledControl(u"CommonHookCheckBox", u"common_checkbox_hook_style") {}
};

}  // namespace

// The registry must not be null. Tags are matched case-sensitively, so "commoncheckbox" finds
// nothing.
void FillLumoControlRegister(ControlRegister* registry) {
  registry->Register<lumo::CRowLayoutUI>(u"RowLayout");
  registry->Register<lumo::CColumnLayoutUI>(u"ColumnLayout");
  registry->Register<lumo::CGridLayout>(u"GridLayout");
  registry->Register<lumo::COverflowHiddenWrapperUI>(u"OverflowHiddenWrapper");
  registry->Register<lumo::Icon>(u"Icon");
  registry->Register<lumo::PrimaryButton>(u"PrimaryButton");
  registry->Register<lumo::SecondaryButton>(u"SecondaryButton");
  // The tag need not be the class name: this control reports "CommonButton" from GetClass and
  // answers to "StatusCoverButton" in GetInterface.
  registry->Register<lumo::StatusCoverButton>(u"StatusCoverButton");
  registry->Register<CommonCheckBox>(u"CommonCheckBox");
  registry->Register<CommonPartCheckBox>(u"CommonPartCheckBox");
  registry->Register<CommonRadioCheckBox>(u"CommonRadioCheckBox");
  registry->Register<CommonHookCheckBox>(u"CommonHookCheckBox");
  registry->Register<lumo::PictureArcLoadingUI>(u"PictureArcLoading");
  registry->Register<lumo::PictureArcProgressUI>(u"PictureArcProgress");
  registry->Register<lumo::Reddot>(u"Reddot");
  // Derives from the class registered just above, so a cast to Reddot also succeeds for controls
  // made from this tag.
  registry->Register<lumo::ReddotNumber>(u"ReddotNumber");
  registry->Register<lumo::CircleProgressUI>(u"CircleProgress");
  registry->Register<lumo::DropdownTextRichEdit>(u"DropdownTextRichEdit");
  registry->Register<lumo::RichEditComposition>(u"RichEditComposition");
  registry->Register<lumo::SelectColorComposition>(u"SelectColorComposition");
  registry->Register<lumo::ColorItemGroup>(u"ColorItemGroup");
  registry->Register<lumo::ColorLabelItem>(u"ColorLabelItem");
}

}  // namespace UiLib
