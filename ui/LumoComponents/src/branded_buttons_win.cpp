/*
 * Turns markup attributes and direct calls into theme styles and text colours for the buttons, and
 * answers interface queries by class name. SetAttribute maps a word to a type and passes it to the
 * virtual setters, which record it and then restyle the button. Names a class doesn't know fall
 * through to the engine's button.
 */
#include "ui/LumoComponents/src/branded_buttons.h"

#include <string_view>

namespace lumo {

using UiLib::CUiString;
using UiLib::ThemeColorValue;

namespace {

// The null test comes first because building a string view from a null pointer is undefined.
bool Is(const char16_t* name, std::u16string_view what) {
  return name != nullptr && std::u16string_view(name) == what;
}

}  // namespace

void CommonButton::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  const std::u16string_view key(name);
  const std::u16string_view word(value);
  if (key == u"colortype") {
    SetColorType(word == u"black" ? kColorBlack : word == u"red" ? kColorRed : kColorDefault);
  } else if (key == u"sizetype") {
    SetSizeType(word == u"big" ? kSizeBig : kSizeDefault);
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

void CommonButton::SetColorType(int type) {
  // Stored before the support check, so GetColorType returns the requested type even on a button
  // that keeps its colours.
  color_type_ = type;
  if (!SupportsColorType()) return;
  const char16_t* text = nullptr;
  const char16_t* disabled = nullptr;
  switch (type) {
    case kColorDefault:
      text = u"Text_4";
      disabled = u"Text_2";
      break;
    case kColorBlack:
      text = disabled = u"Text_1";
      break;
    case kColorRed:
      text = disabled = u"Text_5";
      break;
    default:
      // An unknown type leaves the text colours as they were, though it has already been recorded.
      return;
  }
  SetTextColor(ThemeColorValue(CUiString(text)));
  SetDisabledTextColor(ThemeColorValue(CUiString(disabled)));
}

void CommonButton::SetSizeType(int type) {
  size_type_ = type;
  if (type == kSizeDefault) {
    SetStyle(style_);
  } else if (type == kSizeBig) {
    SetStyle(big_style_);
  }
}

void* PrimaryButton::GetInterface(const char16_t* name) {
  if (Is(name, u"PrimaryButton") || Is(name, u"CommonButton")) return this;
  return CButtonUI::GetInterface(name);
}

void* SecondaryButton::GetInterface(const char16_t* name) {
  if (Is(name, u"SecondaryButton") || Is(name, u"CommonButton")) return this;
  return CButtonUI::GetInterface(name);
}

void* StatusCoverButton::GetInterface(const char16_t* name) {
  // GetClass returns "CommonButton" here, but that name isn't matched: this class doesn't derive
  // from CommonButton, so a caller casting the result to it would be wrong.
  if (Is(name, u"StatusCoverButton")) return this;
  return CButtonUI::GetInterface(name);
}

}  // namespace lumo
