// Readers of attribute values that the engine's and the controls' SetAttribute share.
#pragma once

#include <string_view>

// The Windows headers before the engine's strings, which hide their LoadString macro.
#include "platform/win32.h"
#include "ui/UiLib/Core/base/theme_value.h"

namespace UiLib::attribute_text {

inline bool Is(const char16_t* a, const char16_t* b) { return std::u16string_view(a) == b; }
inline bool IsTrue(const char16_t* value) { return Is(value, u"true"); }
inline bool Contains(const char16_t* value, const char16_t* word) {
  return std::u16string_view(value).find(word) != std::u16string_view::npos;
}
inline ThemeColorValue ParseColor(const char16_t* value) {
  ThemeColorValue color;
  color.Parse(value);
  return color;
}

}  // namespace UiLib::attribute_text
