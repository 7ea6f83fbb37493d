// Any bytes as UTF-16 attribute text (the first byte picks the screen DPI), through the unit
// value parsers, the theme references and the UTF-8 conversion.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/base/ui_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  UiLib::CDPI::GetInstance()->InitWithScreenDpi(72 + data[0], 72 + data[0] / 2);
  std::vector<char16_t> text;
  for (size_t i = 1; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  text.push_back(u'\0');
  const char16_t* t = text.data();
  int64_t sum = UiLib::ParseScaledValueX(t, nullptr, UiLib::kUnitDp);
  sum += UiLib::ParseScaledValueY(t, nullptr, UiLib::kUnitPx);
  // A comma list read with end pointers, as the layout attributes do.
  for (const char16_t* p = t; *p != u'\0';) {
    sum += UiLib::ParseScaledValueX(p, &p, UiLib::kUnitDp);
    if (*p != u'\0') ++p;
  }
  UiLib::ThemeColorValue color;
  color.Parse(t);
  UiLib::ThemeFontValue font;
  font.Parse(t);
  UiLib::ThemeImageValue image(t);
  sum += color.GetColor();
  sum += font.GetIndex();
  sum += image.GetImage().GetLength();
  sum += UiLib::ResolveStringId(t);
  if (const char16_t* key = UiLib::GetStyleReferenceKey(t)) sum += key[0];
  if (const char16_t* key = UiLib::GetImageReferenceKey(t)) sum += key[0];
  sum += static_cast<int64_t>(UiLib::CUiString(t).ToUtf8().size());
  return sum == INT64_MIN ? 1 : 0;
}
