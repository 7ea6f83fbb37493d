/*
 * Checks values that hold either a literal or a key into a theme: colours, fonts and images, plus
 * the helpers that pick keys and ids out of reference strings. The fixture installs FakeThemes as
 * the process-wide lookup, and keyed values ask it when they are read. Whether the dark table is
 * used depends on a second global, the painting flag, so the fixture resets both after each test.
 */
#include "ui/UiLib/Core/base/theme_value.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace UiLib {
namespace {

// Copies the text into a standard string, so that map lookups and comparisons go by content and
// not by pointer.
std::u16string Text(const CUiString& s) { return s.GetData(); }

// A global and a dark theme as plain tables.
class FakeThemes : public ThemeLookup {
 public:
  uint32_t GetColor(const CUiString& key, bool dark) const override {
    const auto& table = dark ? dark_colors : colors;
    auto it = table.find(Text(key));
    // A missing key gives 0, and the dark table does not fall back to the global one.
    return it == table.end() ? 0 : it->second;
  }
  // One image table serves both themes, so the dark argument makes no difference here.
  CUiString GetImageDescription(const CUiString& key, bool dark) const override {
    auto it = images.find(Text(key));
    return it == images.end() ? CUiString() : CUiString(it->second.c_str());
  }
  std::map<std::u16string, uint32_t> colors, dark_colors;
  std::map<std::u16string, std::u16string> images;
};

class ThemeValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    themes_.colors[u"Color_divider"] = 0xFFE0E0E0;
    themes_.dark_colors[u"Color_divider"] = 0xFF303030;
    themes_.images[u"icon_info"] = u"file='info.png' source='0,0,16,16'";
    SetThemeLookup(&themes_);
  }
  void TearDown() override {
    // The lookup points into this fixture, so it must be removed before themes_ is destroyed.
    SetThemeLookup(nullptr);
    SetPaintingDarkTheme(false);
  }
  FakeThemes themes_;
};

TEST_F(ThemeValueTest, ColourReferencesAndRawColours) {
  struct Case {
    const char16_t* text;
    bool has_key;
    uint32_t color;
  } cases[] = {
      {u"#FF102030", false, 0xFF102030},
      {u"FF102030", false, 0xFF102030},
      {u" \t#FF102030", false, 0xFF102030},
      {u"#102030", false, 0x00102030},  // six digits keep alpha 0
      {u"#ff10x0", false, 0xFF10},      // reading stops at the first non-hex unit
      {u"#", false, 0},
      {u"", false, 0},
      {u"##FF", false, 0},  // only one '#' is skipped
      {u"#1FFFFFFFF", false, 0xFFFFFFFF},
      {u"@color:", false, 0},
      {u"@color:Color_divider", true, 0xFFE0E0E0},
      {u"@color:Color_missing", true, 0},
      {u" @color:Color_divider", false, 0},  // the prefix must stand at the start
  };
  // For "#ff10x0" the digits f, f, 1 and 0 are read and the x ends the number, giving 0xFF10.
  // Nothing is padded, so a short colour keeps alpha 0.
  for (const Case& c : cases) {
    ThemeColorValue v;
    v.Parse(c.text);
    EXPECT_EQ(v.HasKey(), c.has_key) << std::u16string(c.text).size();
    EXPECT_EQ(v.GetColor(), c.color) << std::u16string(c.text).size();
  }
  ThemeColorValue missing;
  missing.Parse(u"@color:Color_missing");
  // A key that resolves to nothing still counts as set, although its colour is empty. Code that
  // asks whether a value was given must therefore not rely on IsEmpty().
  EXPECT_TRUE(missing.IsEmpty());
  EXPECT_TRUE(missing.IsSet());
  EXPECT_FALSE(missing.HasColor());
  EXPECT_FALSE(ThemeColorValue().IsSet());
}

TEST_F(ThemeValueTest, KeysResolveAgainstTheDarkThemeOnlyWhileADarkWindowPaints) {
  ThemeColorValue divider;
  divider.Parse(u"@color:Color_divider");
  EXPECT_EQ(divider.Resolve(), 0xFFE0E0E0u);
  SetPaintingDarkTheme(true);
  // The flag is consulted at each Resolve(), so the same object switches colour without being
  // parsed again.
  EXPECT_EQ(divider.Resolve(), 0xFF303030u);
  SetPaintingDarkTheme(false);
  EXPECT_EQ(divider.Resolve(), 0xFFE0E0E0u);
  // Without any theme a key resolves to 0.
  SetThemeLookup(nullptr);
  EXPECT_EQ(divider.Resolve(), 0u);
  // A raw colour set later drops the key.
  divider.SetArgb(0x80112233);
  // After SetArgb the colour comes from the value itself, which is why it is available although no
  // lookup is installed.
  EXPECT_FALSE(divider.HasKey());
  EXPECT_EQ(divider.GetColor(), 0x80112233u);
}

TEST_F(ThemeValueTest, ColourEquality) {
  EXPECT_EQ(ThemeColorValue(0xFF000001u), ThemeColorValue(0xFF000001u));
  EXPECT_NE(ThemeColorValue(0xFF000001u), ThemeColorValue(0xFF000002u));
  EXPECT_EQ(ThemeColorValue(CUiString(u"k")), ThemeColorValue(CUiString(u"k")));
  // Keys are compared with case, and by their text, not by the colours they stand for.
  EXPECT_NE(ThemeColorValue(CUiString(u"k")), ThemeColorValue(CUiString(u"K")));
  // A keyed value never equals a raw one, even when it resolves to the same colour.
  EXPECT_NE(ThemeColorValue(CUiString(u"Color_divider")), ThemeColorValue(0xFFE0E0E0u));
}

TEST_F(ThemeValueTest, FontReferences) {
  struct Case {
    const char16_t* text;
    const char16_t* key;
    int32_t index;
  } cases[] = {
      {u"@font:", u"", 0}, {u"@font:Font_title", u"Font_title", -1},
      {u"3", u"", 3},      {u"  12abc", u"", 12},
      {u"", u"", 0},       {u"x", u"", 0},
      {u"-2", u"", -2},
  };
  // A key sets the index to -1. Otherwise the leading number is read, so "  12abc" gives 12, and
  // text without digits gives 0.
  for (const Case& c : cases) {
    ThemeFontValue v;
    v.Parse(c.text);
    EXPECT_EQ(Text(v.GetKey()), c.key);
    EXPECT_EQ(v.GetIndex(), c.index) << Text(CUiString(c.text)).size();
    EXPECT_EQ(v.HasNoKey(), Text(CUiString(c.key)).empty());
  }
  // A value that was never parsed has index -1, unlike one parsed from text without a number,
  // which has 0.
  EXPECT_EQ(ThemeFontValue().GetIndex(), -1);
  EXPECT_EQ(ThemeFontValue(2), ThemeFontValue(2));
  EXPECT_NE(ThemeFontValue(2), ThemeFontValue(3));
  EXPECT_EQ(ThemeFontValue(CUiString(u"a")), ThemeFontValue(CUiString(u"a")));
  // A parsed key also carries index -1, so comparing indexes alone would not separate a keyed font
  // from a raw one.
  EXPECT_NE(ThemeFontValue(CUiString(u"a")), ThemeFontValue(-1));
}

TEST_F(ThemeValueTest, ImageReferences) {
  struct Case {
    const char16_t* text;
    const char16_t* key;
    const char16_t* image;
  } cases[] = {
      {u"file='a.png' corner='2,2,2,2'", u"", u"file='a.png' corner='2,2,2,2'"},
      {u"@image:icon_info", u"icon_info", u"file='info.png' source='0,0,16,16'"},
      {u"@image:icon_missing", u"icon_missing", u""},
      {u"a.png", u"", u"a.png"},
  };
  for (const Case& c : cases) {
    // The source keeps the text as written, while the image is the looked-up description, which is
    // empty for an unknown key.
    ThemeImageValue v(c.text);
    EXPECT_EQ(Text(v.GetKey()), c.key);
    EXPECT_EQ(Text(v.GetImage()), c.image);
    EXPECT_EQ(Text(v.GetSource()), c.text);
  }
  // "@image:" alone leaves the value as it was.
  ThemeImageValue v(u"@image:icon_info");
  v.Parse(u"@image:");
  EXPECT_EQ(Text(v.GetKey()), u"icon_info");
  // Plain text replaces the old key, so the image no longer comes from the theme.
  v.Parse(u"b.png");
  EXPECT_EQ(Text(v.GetKey()), u"");
  EXPECT_EQ(Text(v.GetImage()), u"b.png");
}

TEST(ThemeReferences, StyleImageAndStringKeys) {
  EXPECT_EQ(std::u16string(GetStyleReferenceKey(u"@style:btn_blue")), u"btn_blue");
  EXPECT_EQ(GetStyleReferenceKey(u"width=\"3\""), nullptr);
  EXPECT_EQ(GetStyleReferenceKey(nullptr), nullptr);
  // Found anywhere, but the key is always what follows the first seven units.
  EXPECT_EQ(std::u16string(GetStyleReferenceKey(u"xx@style:k")), u"e:k");
  EXPECT_EQ(std::u16string(GetImageReferenceKey(u"@image:bg")), u"bg");
  // A bare prefix gives an empty key and not null; null is the answer for text that is no
  // reference.
  EXPECT_EQ(std::u16string(GetImageReferenceKey(u"@image:")), u"");
  EXPECT_EQ(GetImageReferenceKey(u"bg.png"), nullptr);

  struct Case {
    const char16_t* text;
    int32_t id;
  } cases[] = {
      {u"@str:title:101", 101},
      {u"@str:101", 101},
      {u"@str_101", 101},
      {u"@str:title", 0},
      {u"@str:", 0},
      {u"@str:1", 1},
      {u"@str1", 0},
      {u"plain text", 0},
      {u"", 0},
      {u"@str:a:b:7", 0},
      {u"@str::12", 12},
  };
  // The results fit one reading: skip five units, pass at most one further colon, then read a
  // number. "@str:a:b:7" is left with "b:7" and gives 0, and "@str1" has nothing left after five
  // units.
  for (const Case& c : cases)
    EXPECT_EQ(ResolveStringId(c.text), c.id) << Text(CUiString(c.text)).size();
  EXPECT_EQ(ResolveStringId(nullptr), 0);
}

}  // namespace
}  // namespace UiLib
