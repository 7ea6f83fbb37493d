// Colour items of the theme: a label that shows one theme colour (its id, opacity, stored
// value and blend) on a background of that colour, and a row of such labels for a base id
// and the numbered variants the theme has of it.
#pragma once

#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/controls/label/label.h"

namespace lumo {

class ColorLabelItem : public UiLib::CLabelUI {
 public:
  // "colorid"; the rest goes to the label.
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // "Brand:#ff07c160": the id, "NN% " for an opacity below 1, the stored colour and, when
  // blended, " (+NN% #rrggbb)"; the background becomes the resulting colour. An id the
  // theme does not have shows the id and its colon alone, without a background.
  void SetColorId(const UiLib::CUiString& id);
};

class ColorItemGroup : public UiLib::CHorizontalLayoutUI {
 public:
  // "coloridbase" stores the base and appends its items; "textcolor" colours the items
  // appended later; the rest goes to the layout.
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // Items for base, base(0), base(+1), base(-1) ... base(+4), base(-4), each only when the
  // global theme has that colour.
  void AddItemsFor(const UiLib::CUiString& base);

  const UiLib::CUiString& GetColorIdBase() const { return base_; }

 private:
  UiLib::CUiString base_;
  UiLib::ThemeColorValue text_color_;
};

}  // namespace lumo
