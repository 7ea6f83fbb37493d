/*
 * The cases pin down the text format of image descriptions, a run of key='value' pairs, at three
 * levels. ForEachDescriptionPair is tested for splitting alone, ParseImageDescription for the one
 * final state the canvas uses, and ImageDescriptionReader for drawing, where a single text can
 * name several images and a second text can modify the first. The two parsers share the format but
 * differ on some keys, so several tests run the same text through both or note which one owns a
 * key. Lengths scale with the DPI held by the shared CDPI instance, so tests that parse
 * descriptions set it first.
 */
#include "ui/qvRender/gdi/image_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiLib/Core/base/dpi.h"

namespace UiLib {
namespace {

std::string U8(const CUiString& s) { return s.ToUtf8(); }

bool operator==(const DescriptionRect& a, const DescriptionRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Joins each reported key and value with "=", so an expected "=x" stands for an empty key with the
// value x. The callback runs during the call, which lets it fill a local vector by reference.
std::vector<std::string> Pairs(const char16_t* text) {
  std::vector<std::string> out;
  ForEachDescriptionPair(text, [&](const CUiString& key, const CUiString& value) {
    out.push_back(U8(key) + "=" + U8(value));
  });
  return out;
}

// Malformed text ends the parse without an error: pairs already reported stay, and the rest is
// dropped. An unclosed quote gives no pair, whereas an empty key is still reported.
TEST(ImageDescriptionGrammar, PairsAndWhereTheyStop) {
  const struct {
    const char16_t* text;
    std::vector<std::string> pairs;
  } cases[] = {
      {u"button.png", {}},
      {u"file='a.png' dest='0,0,8,8'", {"file=a.png", "dest=0,0,8,8"}},
      // Only the unit after the apostrophe must be a space; blanks before a key are skipped.
      {u"file='a.png'  dest='0,0,8,8'", {"file=a.png", "dest=0,0,8,8"}},
      {u"file='a.png'\tdest='0,0,8,8'", {"file=a.png"}},
      {u"file='a.png'dest='1'", {"file=a.png"}},
      {u"file='a.png'\ndest='1'", {"file=a.png"}},
      {u"  file = 'a b.png' fade='9'", {"file=a b.png", "fade=9"}},
      // Empty values are skipped, the parse goes on.
      {u"file='' fade='9'", {"fade=9"}},
      {u"file='a.png' fade", {"file=a.png"}},
      {u"file='a.png' fade=9", {"file=a.png"}},
      {u"file='a.png", {}},
      {u"='x' fade='1'", {"=x", "fade=1"}},
      {u"file='\u4E2D\U0001F600.png'", {"file=\u4E2D\U0001F600.png"}},
      {u"", {}},
  };
  // The source text is streamed into the failure message, because the table index alone would not
  // show which case broke.
  for (const auto& c : cases) {
    EXPECT_EQ(Pairs(c.text), c.pairs) << CUiString(c.text).ToUtf8();
  }
  EXPECT_TRUE(Pairs(nullptr).empty());
}

TEST(ImageDescription, CanvasParserReadsEveryKey) {
  // At 144 DPI a plain length grows by 144/96 = 1.5, so a value left unscaled can be told from a
  // scaled one.
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  ImageDescription d;
  ParseImageDescription(
      u"file='a.png' restype='PNG' dest='0,0,16,16px' source='1,2,3,4' corner='4,5,6,7' "
      u"mask='#FFFF00FF' fade='300' hole='true' xtiled='true' ytiled='TRUE' "
      u"scalesize='10,20px' maskdest='12345678' unknown='1'",
      &d);
  EXPECT_EQ(U8(d.file), "a.png");
  EXPECT_EQ(U8(d.resType), "PNG");
  // Units are read per number: the plain 16 becomes 24 while 16px stays 16. Source and corner
  // below keep their numbers, as they are not scaled. The extra parentheses stop the commas inside
  // the braces from splitting the macro's argument.
  EXPECT_TRUE((d.dest == DescriptionRect{0, 0, 24, 16}));
  EXPECT_TRUE((d.source == DescriptionRect{1, 2, 3, 4}));
  EXPECT_TRUE((d.corner == DescriptionRect{4, 5, 6, 7}));
  EXPECT_EQ(d.mask, 0xFFFF00FFu);
  EXPECT_EQ(d.maskReplacement, 0u);  // "maskdest" is the drawing parser's
  // Only the low byte of fade is kept: 300 - 256 = 44.
  EXPECT_EQ(d.fade, 44);
  EXPECT_TRUE(d.hole);
  EXPECT_TRUE(d.xTiled);
  EXPECT_FALSE(d.yTiled);  // only the exact text "true"
  EXPECT_FALSE(d.scale);   // corner
  EXPECT_EQ(d.scaleWidth, 15);
  EXPECT_EQ(d.scaleHeight, 20);
}

// Text without a usable pair is taken whole as the file name. It stays the name until a known key
// replaces it, which is why the miscased "File" leaves the full text in place. Of file and res,
// the later one wins.
TEST(ImageDescription, FileDefaultsAndUnknownKeys) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  const struct {
    const char16_t* text;
    const char* file;
  } cases[] = {
      {u"button.png", "button.png"},
      {u"File='a.png'", "File='a.png'"},  // keys are case-sensitive
      {u"res='b.png'", "b.png"},
      {u"file='a.png' res='b.png'", "b.png"},
  };
  for (const auto& c : cases) {
    ImageDescription d;
    ParseImageDescription(c.text, &d);
    EXPECT_EQ(U8(d.file), c.file);
    EXPECT_TRUE(d.scale);
    EXPECT_EQ(d.fade, 255);
    EXPECT_TRUE((d.source == DescriptionRect{}));
  }
}

// Negative numbers become 0 and large ones 16384, including the largest 32-bit value. At 96 DPI
// the scale is 1, so the results show the clamping alone.
TEST(ImageDescription, NumbersAreClampedToTheDrawableRange) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  ImageDescription d;
  ParseImageDescription(
      u"corner='-4,99999,4' source='-1,-2,2147483647,70000' scalesize='-5,16385' "
      u"dest='1,2'",
      &d);
  EXPECT_TRUE((d.corner == DescriptionRect{0, 16384, 4, 0}));
  EXPECT_TRUE((d.source == DescriptionRect{0, 0, 16384, 16384}));
  EXPECT_EQ(d.scaleWidth, 0);
  EXPECT_EQ(d.scaleHeight, 16384);
  // A short list stops at its end: the missing numbers read as 0.
  EXPECT_TRUE((d.dest == DescriptionRect{1, 2, 0, 0}));
}

// In the canvas parser the later of corner and scale decides, since corner switches scaling off.
// In the drawing parser a scale='true' survives a corner that follows it, so the second case is
// where the two disagree.
TEST(ImageDescription, CornerAndScaleOrder) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  const DescriptionRect item{10, 20, 110, 70};
  const struct {
    const char16_t* text;
    bool drawing_scale;
    bool canvas_scale;
  } cases[] = {
      {u"file='a.png' corner='4,4,4,4'", false, false},
      {u"file='a.png' scale='true' corner='4,4,4,4'", true, false},
      {u"file='a.png' corner='4,4,4,4' scale='true'", true, true},
      {u"file='a.png' scale='false'", false, false},
  };
  for (const auto& c : cases) {
    ImageDescriptionReader reader(item, c.text);
    reader.Read(c.text, [](const ImageDescription&) {});
    EXPECT_EQ(reader.State().scale, c.drawing_scale) << CUiString(c.text).ToUtf8();
    ImageDescription d;
    ParseImageDescription(c.text, &d);
    EXPECT_EQ(d.scale, c.canvas_scale) << CUiString(c.text).ToUtf8();
  }
}

struct Drawn {
  std::string file;
  std::string type;
};

// Plays the part of a caller that draws: Read reports an image only when a later key starts
// another, so the last one is still pending and has to be drawn from State() at the end. The
// modifier goes through the same reader and so builds on the state the description left.
std::vector<Drawn> DrawnImages(const char16_t* description, const char16_t* modifier,
                               ImageDescription* final_state = nullptr) {
  std::vector<Drawn> out;
  ImageDescriptionReader reader({0, 0, 100, 100}, description);
  auto draw = [&](const ImageDescription& d) { out.push_back({U8(d.file), U8(d.resType)}); };
  reader.Read(description, draw);
  if (modifier != nullptr) reader.Read(modifier, draw);
  draw(reader.State());
  if (final_state != nullptr) *final_state = reader.State();
  return out;
}

// A further image key after a counted file first hands out the image so far. That is why restype
// after file draws a.png twice, once without a type and once as PNG.
TEST(ImageDescription, DrawingParserCollectsImages) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  const struct {
    const char16_t* description;
    const char16_t* modifier;
    std::vector<std::string> drawn;  // file/type
  } cases[] = {
      {u"icon.png", nullptr, {"icon.png/"}},
      {u"file='a.png' file='b.png'", nullptr, {"a.png/", "b.png/"}},
      {u"file='a.png' restype='PNG'", nullptr, {"a.png/", "a.png/PNG"}},
      // "res" names an image but does not count as one.
      {u"res='a.png' res='b.png'", nullptr, {"b.png/"}},
      {u"file='a.png' res='b.png'", nullptr, {"a.png/", "b.png/"}},
      // The count restarts for the modifier, and the modifier keeps the file.
      {u"file='a.png'", u"file='b.png'", {"b.png/"}},
      {u"file='a.png'", u"fade='1'", {"a.png/"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> drawn;
    for (const Drawn& d : DrawnImages(c.description, c.modifier)) {
      drawn.push_back(d.file + "/" + d.type);
    }
    EXPECT_EQ(drawn, c.drawn) << CUiString(c.description).ToUtf8();
  }
}

// Dest is relative to the item's corner: at 144 DPI, 16 becomes 24, so the right edge is 10 + 24 =
// 34. In the last case 100 becomes 150, giving a right edge of 160 cut to 40 and a bottom of 170
// that fits.
TEST(ImageDescription, DrawingParserPlacesDestInTheItem) {
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  const DescriptionRect item{10, 20, 40, 200};
  const struct {
    const char16_t* text;
    DescriptionRect dest;
  } cases[] = {
      {u"file='a.png'", item},
      {u"file='a.png' dest='0,0,16,16'", {10, 20, 34, 44}},
      {u"file='a.png' dest='0,0,16px,16px'", {10, 20, 26, 36}},
      {u"file='a.png' dest='2px,2px,100,100'", {12, 22, 40, 170}},  // limited to the item
  };
  for (const auto& c : cases) {
    ImageDescriptionReader reader(item, c.text);
    reader.Read(c.text, [](const ImageDescription&) {});
    const DescriptionRect& d = reader.State().dest;
    EXPECT_TRUE(d == c.dest) << CUiString(c.text).ToUtf8() << ": " << d.left << "," << d.top << ","
                             << d.right << "," << d.bottom;
  }
  ImageDescription state;
  // Colours are read with or without the leading "#", and six digits leave the top byte 0.
  DrawnImages(u"file='a.png' mask='ff00ff' maskdest='#80102030'", nullptr, &state);
  EXPECT_EQ(state.mask, 0xFF00FFu);
  EXPECT_EQ(state.maskReplacement, 0x80102030u);
}

}  // namespace
}  // namespace UiLib
