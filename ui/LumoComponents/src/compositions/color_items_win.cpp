/*
 * Turns theme colours into label text and background. The row derives candidate ids from a base id
 * and looks each up in the global theme; an id that is found gets a label, which looks the entry
 * up again to compose itself. Both happen at the moment an attribute or id is set, so the global
 * theme has to be in place by then.
 */
#include "ui/LumoComponents/src/compositions/color_items.h"

#include <string_view>

#include "ui/UiLib/Core/resources/theme.h"

namespace lumo {

using UiLib::CUiString;

void ColorLabelItem::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name != nullptr && value != nullptr && std::u16string_view(name) == u"colorid") {
    SetColorId(CUiString(value));
    return;
  }
  UiLib::CLabelUI::SetAttribute(name, value);
}

void ColorLabelItem::SetColorId(const CUiString& id) {
  CUiString text = id;
  text += u":";
  UiLib::Theme* theme = UiLib::GetGlobalTheme();
  std::shared_ptr<UiLib::CThemeColor> entry = theme != nullptr ? theme->GetColorEntry(id) : nullptr;
  if (entry == nullptr) {
    SetText(text.GetData());
    return;
  }
  const float opacity = entry->GetOpacity();
  // An opacity of 0.5 gives "50% ", with the fraction of a percent cut off by the cast. A value
  // outside the range, such as 1, adds no text.
  if (opacity >= 0.0f && opacity < 1.0f) {
    CUiString part;
    part.Format(u"%d%% ", static_cast<int>(opacity * 100));
    text += part;
  }
  CUiString value;
  value.Format(u"#%06x", entry->GetArgb());
  text += value;
  if (entry->HasBlend()) {
    CUiString blend;
    blend.Format(u" (+%d%% #%06x)", static_cast<int>(entry->GetBlendOpacity() * 100),
                 entry->GetBlendColor());
    text += blend;
  }
  SetText(text.GetData());
  SetBkColor(UiLib::ThemeColorValue(entry->GetValue()));
}

void ColorItemGroup::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  const std::u16string_view n(name);
  if (n == u"coloridbase") {
    base_ = value;
    AddItemsFor(base_);
  } else if (n == u"textcolor") {
    // Only stored here and read while items are built, so this attribute must come before
    // "coloridbase" to affect that base's items.
    text_color_.Parse(value);
  } else {
    UiLib::CHorizontalLayoutUI::SetAttribute(name, value);
  }
}

void ColorItemGroup::AddItemsFor(const CUiString& base) {
  UiLib::Theme* theme = UiLib::GetGlobalTheme();
  if (theme == nullptr) return;
  static constexpr int kSuffixes[] = {0, 1, -1, 2, -2, 3, -3, 4, -4};
  auto add = [&](const CUiString& id) {
    // Checked before the label is created, so a variant the theme lacks leaves no empty item in
    // the row.
    if (theme->GetColorEntry(id) == nullptr) return;
    auto* item = new ColorLabelItem;
    item->SetTextPadding({5, 0, 5, 0});
    item->SetColorId(id);
    if (text_color_.HasColor()) item->SetTextColor(text_color_);
    Add(item);
  };
  add(base);
  for (int suffix : kSuffixes) {
    CUiString part;
    // "%d" brings its own minus sign but no plus: 1 becomes "(+1)", -1 becomes "(-1)" and 0
    // becomes "(0)".
    part.Format(suffix <= 0 ? u"(%d)" : u"(+%d)", suffix);
    CUiString id = base;
    id += part;
    add(id);
  }
}

}  // namespace lumo
