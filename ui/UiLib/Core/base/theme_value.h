// Colour, font and image attribute values that hold either a raw value or a key of the
// current theme, resolved each time they are used: against the dark theme while a dark
// window paints, else against the global theme.
#pragma once

#include <cstdint>

#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

// The theme entries that keys resolve against. The themes install one; until then every key
// resolves to nothing, as when no global theme exists.
class ThemeLookup {
 public:
  virtual ~ThemeLookup() = default;
  // The colour of `key` in the dark or the global theme, parents walked; 0 when none has it.
  virtual uint32_t GetColor(const CUiString& key, bool dark) const = 0;
  // The image description stored under `key`, parents walked; empty when none has it.
  virtual CUiString GetImageDescription(const CUiString& key, bool dark) const = 0;
};

// The lookup is not owned; null removes it.
void SetThemeLookup(const ThemeLookup* lookup);
// The paint manager sets this for the length of a dark window's paint pass.
void SetPaintingDarkTheme(bool dark);
bool IsPaintingDarkTheme();

class ThemeColorValue {
 public:
  ThemeColorValue() = default;
  explicit ThemeColorValue(const CUiString& key) : key_(key) {}
  explicit ThemeColorValue(uint32_t argb) : argb_(argb) {}

  // "@color:key", or hexadecimal ARGB after blanks and one '#'. Fewer than eight digits are
  // taken as they stand, so six digits give alpha 0.
  void Parse(const char16_t* text);
  void SetArgb(uint32_t argb);

  // Two raw values compare their colours, anything else their keys.
  bool operator==(const ThemeColorValue& other) const;
  bool operator!=(const ThemeColorValue& other) const { return !(*this == other); }

  uint32_t GetColor() const { return Resolve(); }
  uint32_t Resolve() const;
  bool IsEmpty() const { return Resolve() == 0; }
  bool HasColor() const { return Resolve() != 0; }
  bool IsSet() const { return HasKey() || argb_ != 0; }
  bool HasKey() const { return !key_.IsEmpty(); }
  const CUiString& GetKey() const { return key_; }

 private:
  CUiString key_;
  uint32_t argb_ = 0;
};

class ThemeFontValue {
 public:
  ThemeFontValue() = default;
  explicit ThemeFontValue(const CUiString& key) : key_(key) {}
  explicit ThemeFontValue(int32_t index) : index_(index) {}

  // "@font:key" ("@font:" alone is index 0), or a decimal window-font index.
  void Parse(const char16_t* text);
  bool operator==(const ThemeFontValue& other) const;
  bool operator!=(const ThemeFontValue& other) const { return !(*this == other); }

  int32_t GetIndex() const { return index_; }
  bool HasNoKey() const { return key_.IsEmpty(); }
  const CUiString& GetKey() const { return key_; }

 private:
  CUiString key_;
  int32_t index_ = -1;
};

class ThemeImageValue {
 public:
  ThemeImageValue() = default;
  explicit ThemeImageValue(const char16_t* text) { Parse(text); }
  explicit ThemeImageValue(const CUiString& text) { Parse(text.GetData()); }

  // "@image:key" sets the key, "@image:" alone changes nothing, anything else is a raw image
  // description.
  void Parse(const char16_t* text);
  // The raw description, or the one the current theme stores under the key.
  CUiString GetImage() const;
  const CUiString& GetKey() const { return key_; }
  const CUiString& GetSource() const { return source_; }

 private:
  CUiString key_;
  CUiString raw_;
  CUiString source_;
};

// The key of a style reference: when the text contains "@style:" anywhere, everything after
// its first seven characters; else null.
const char16_t* GetStyleReferenceKey(const char16_t* text);
// The same for "@image:".
const char16_t* GetImageReferenceKey(const char16_t* text);
// The string-table id of a text such as "@str:name:12" or "@str:12" (the separator after
// "@str" may be any character); 0 when the text is no reference or names no id.
int32_t ResolveStringId(const char16_t* text);

}  // namespace UiLib
