/*
 * Turns attribute text into either a theme key or a raw value, and looks keys up only when the
 * value is used. Parse decides between the two by an exact prefix at the start of the text.
 * Colours and images then resolve through the shared lookup pointer and dark flag, so one parsed
 * value can give different results as these change. Fonts do no lookup here; they just hold the
 * key or index.
 */
#include "ui/UiLib/Core/base/theme_value.h"

#include <string>
#include <string_view>

#include "ui/UiLib/Core/base/detail/wide_char.h"

namespace UiLib {

namespace {

// Not owned: the installed object must stay alive until it is replaced or removed with null.
const ThemeLookup* g_lookup = nullptr;
bool g_painting_dark = false;

constexpr std::u16string_view kColorPrefix = u"@color:";
constexpr std::u16string_view kFontPrefix = u"@font:";
constexpr std::u16string_view kImagePrefix = u"@image:";
constexpr std::u16string_view kStylePrefix = u"@style:";

bool StartsWith(const char16_t* text, std::u16string_view prefix) {
  // substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
  return text != nullptr && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// Everything after the first seven units of a text that contains `marker` anywhere.
const char16_t* KeyAfterMarker(const char16_t* text, std::u16string_view marker) {
  if (text == nullptr) return nullptr;
  const std::u16string_view view(text);
  if (view.find(marker) == std::u16string_view::npos) return nullptr;
  // The marker is inside the text, so the text has at least its seven units.
  return text + marker.size();
}

}  // namespace

void SetThemeLookup(const ThemeLookup* lookup) { g_lookup = lookup; }
void SetPaintingDarkTheme(bool dark) { g_painting_dark = dark; }
bool IsPaintingDarkTheme() { return g_painting_dark; }

void ThemeColorValue::Parse(const char16_t* text) {
  if (text == nullptr) text = u"";
  if (StartsWith(text, kColorPrefix)) {
    key_ = text + kColorPrefix.size();
    // Clearing the raw colour makes "@color:" with nothing after it an unset value that resolves
    // to 0.
    argb_ = 0;
    return;
  }
  while (*text >= 1 && *text <= 32) ++text;
  if (*text == u'#') ++text;
  key_.Empty();
  argb_ = detail::ParseHex(text);
}

void ThemeColorValue::SetArgb(uint32_t argb) {
  key_.Empty();
  argb_ = argb;
}

// A keyed and a raw value are unequal even if they resolve to the same colour, because an empty
// key is compared with a filled one.
bool ThemeColorValue::operator==(const ThemeColorValue& other) const {
  if (!HasKey() && !other.HasKey()) return argb_ == other.argb_;
  return key_ == other.key_;
}

uint32_t ThemeColorValue::Resolve() const {
  if (!HasKey()) return argb_;
  return g_lookup != nullptr ? g_lookup->GetColor(key_, g_painting_dark) : 0;
}

void ThemeFontValue::Parse(const char16_t* text) {
  if (text == nullptr) text = u"";
  if (StartsWith(text, kFontPrefix)) {
    key_ = text + kFontPrefix.size();
    // With a key the index is -1, so callers must check HasNoKey before using GetIndex.
    index_ = key_.IsEmpty() ? 0 : -1;
    return;
  }
  key_.Empty();
  index_ = detail::ParseDecimal(text);
}

bool ThemeFontValue::operator==(const ThemeFontValue& other) const {
  if (HasNoKey() != other.HasNoKey()) return false;
  if (HasNoKey()) return index_ == other.index_;
  return key_ == other.key_;
}

void ThemeImageValue::Parse(const char16_t* text) {
  if (text == nullptr) text = u"";
  if (StartsWith(text, kImagePrefix)) {
    // Returning before any assignment keeps the previous key, raw text and source together.
    if (text[kImagePrefix.size()] == u'\0') return;
    key_ = text + kImagePrefix.size();
    raw_.Empty();
  } else {
    raw_ = text;
    // Key and raw text exclude each other; GetImage tests the raw text first, so a stale one would
    // hide a new key.
    key_.Empty();
  }
  source_ = text;
}

CUiString ThemeImageValue::GetImage() const {
  if (!raw_.IsEmpty()) return raw_;
  if (key_.IsEmpty() || g_lookup == nullptr) return CUiString();
  return g_lookup->GetImageDescription(key_, g_painting_dark);
}

const char16_t* GetStyleReferenceKey(const char16_t* text) {
  return KeyAfterMarker(text, kStylePrefix);
}

const char16_t* GetImageReferenceKey(const char16_t* text) {
  return KeyAfterMarker(text, kImagePrefix);
}

int32_t ResolveStringId(const char16_t* text) {
  if (text == nullptr) return 0;
  const std::u16string_view view(text);
  // Six units are the "@str" marker, one separator and at least one more unit, which keeps the
  // skip of five inside the text.
  if (view.size() < 6 || view.find(u"@str") == std::u16string_view::npos) return 0;
  // "@str" and its separator.
  const char16_t* rest = text + 5;
  // "@str:name:12" leaves "name:12", and the number after the colon gives 12; "@str:12" leaves
  // "12", which has no colon and is parsed whole.
  const char16_t* colon = std::char_traits<char16_t>::find(rest, view.size() - 5, u':');
  return detail::ParseDecimal(colon != nullptr ? colon + 1 : rest);
}

}  // namespace UiLib
