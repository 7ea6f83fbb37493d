/*
 * Checks typefaces, fonts and text drawing against real installed fonts, so a few expected numbers
 * are facts about those font files. Most tests get their font through Pinned, which reports a
 * missing or substituted family before later checks can mislead. The tests move from stored
 * settings and fallback, through raw tables, glyph ids and kerning, to measurement, outlines and
 * finally pixels. One of them changes the shared font manager's family table and has to put it
 * back for the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "testing/pixel_probe.h"
#include "testing/test_support.h"
#include "ui/qvRender/canvas.h"
#include "ui/qvRender/font.h"
#include "ui/qvRender/font_mgr.h"

namespace qvr {
namespace {

// The fonts these tests pin: fonts-dejavu-core and fonts-wqy-microhei.
constexpr char kSans[] = "DejaVu Sans";
constexpr char kMono[] = "DejaVu Sans Mono";
constexpr char kCjk[] = "WenQuanYi Micro Hei";
constexpr uint32_t kHead = 0x68656164;  // 'head'

// Comparing the family name catches a silent substitute as well as a missing font. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value, so the caller still
// receives whatever was made.
Font::Ptr Pinned(const char* family, float size, FontStyle style = FontStyle()) {
  auto f = Font::Make(family, &style, size);
  EXPECT_TRUE(f && f->getTypeface()) << family << " is not installed";
  if (f && f->getTypeface()) {
    EXPECT_EQ(f->getTypeface()->getFamilyName(), family);
  }
  return f;
}

TEST(Font, NewFontDefaultsAndStoredValues) {
  auto face = Pinned(kSans, 12)->getTypeface();
  // A negative size is stored as 0, here and in setSize and makeWithSize, while a negative
  // horizontal scale is kept.
  auto f = Font::Make(face, -3);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->getSize(), 0);
  EXPECT_TRUE(f->isBaselineSnap());
  EXPECT_FALSE(f->isForceAutoHinting() || f->isEmbeddedBitmaps() || f->isSubpixel() ||
               f->isLinearMetrics() || f->isEmbolden());
  EXPECT_EQ(f->getEdging(), 1);
  EXPECT_EQ(f->getHinting(), 2);
  EXPECT_EQ(f->getScaleX(), 1);
  EXPECT_EQ(f->getSkewX(), 0);
  f->setSize(-1);
  EXPECT_EQ(f->getSize(), 0);
  f->setScaleX(-1);
  EXPECT_EQ(f->getScaleX(), -1);
  f->setEdging(7);  // stored unchecked
  EXPECT_EQ(f->getEdging(), 7);
  f->setEmbolden(true);
  f->setBaselineSnap(false);
  EXPECT_TRUE(f->isEmbolden());
  EXPECT_FALSE(f->isBaselineSnap());
  EXPECT_EQ(f->makeWithSize(-5)->getSize(), 0);
  // The resized copy carries over the other settings, even the out-of-range edging.
  EXPECT_EQ(f->makeWithSize(9)->getEdging(), 7);
  // A null typeface yields no font at all, unlike an unknown family name, which yields a font
  // without a typeface.
  EXPECT_FALSE(Font::Make(Typeface::Ptr(), 12));
}

TEST(Font, MissingFamilyIsNotSubstituted) {
  const FontStyle normal;
  auto f = Font::Make("No Such Family 4711", &normal, 12);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->getTypeface());
  // It still measures, with the system default.
  ASSERT_TRUE(f->refTypefaceOrDefault());
  EXPECT_EQ(f->refTypefaceOrDefault()->getFamilyName(), kSans);
  EXPECT_GT(f->measureText("a", 1, TextEncoding::kUTF8, nullptr), 0);

  // The engine's default family reaches an installed font only through the family table.
  EXPECT_EQ(Typeface::MakeDefault(normal)->getFamilyName(), kCjk);
  // With this table in place MakeDefault finds no installed font. It returns an object rather than
  // null: one that keeps the style asked for but has no glyphs, no tables and the id 0.
  FontMgr::Default().setFamilyTable({{"", kSans}});
  auto missing = Typeface::MakeDefault(FontStyle::FromValue(0x50190));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->fontStyle().value(), 0x50190u);
  EXPECT_EQ(missing->getFamilyName(), "");
  EXPECT_EQ(missing->countGlyphs(), 0);
  EXPECT_EQ(missing->countTables(), 0);
  EXPECT_FALSE(missing->isBold());
  EXPECT_EQ(missing->uniqueID(), 0u);
  EXPECT_FALSE(missing->copyTableData(kHead));
  // The manager is shared by the whole process, so tests that run later would otherwise see the
  // replaced table.
  FontMgr::Default().setFamilyTable(FontMgr::BuiltInFamilyTable());
}

TEST(Font, SetTypefaceEmptyFallsBackToTheDefault) {
  auto f = Pinned(kMono, 10);
  // Clearing the typeface is allowed. getTypeface then reports none, while refTypefaceOrDefault
  // supplies the system default rather than the monospaced font set before.
  f->setTypeface(nullptr);
  EXPECT_FALSE(f->getTypeface());
  ASSERT_TRUE(f->refTypefaceOrDefault());
  EXPECT_EQ(f->refTypefaceOrDefault()->getFamilyName(), kSans);
  f->setTypeface(Pinned(kMono, 10)->getTypeface());
  EXPECT_EQ(f->getTypeface()->getFamilyName(), kMono);
}

// A copy of DejaVu Sans whose OS/2 weight class says otherwise.
Typeface::Ptr WithWeight(const pavoke::testing::TempDir& dir, uint16_t weight) {
  auto face = Pinned(kSans, 12)->getTypeface();
  auto* impl = dynamic_cast<TypefaceImpl_Sk*>(face.get());
  std::string bytes = pavoke::testing::ReadFile(impl->face()->path());
  // Table directory: 12 bytes, then 16 per table (tag, checksum, offset, length).
  const auto u16 = [&](size_t at) {
    // Font files are big-endian. The cast to uint8_t matters where char is signed, since bytes
    // from 0x80 up would otherwise turn negative and spoil the sum.
    return unsigned(uint8_t(bytes[at])) << 8 | uint8_t(bytes[at + 1]);
  };
  const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  const unsigned tables = u16(4);
  for (unsigned i = 0; i < tables; ++i) {
    const size_t rec = 12 + 16 * size_t(i);
    if (bytes.compare(rec, 4, "OS/2") == 0) {
      // The table's offset is stored 8 bytes into its directory record, after tag and checksum.
      // The weight class is 4 bytes into the OS/2 table, and 600 is written there as 0x02 0x58.
      const size_t weightAt = u32(rec + 8) + 4;
      bytes[weightAt] = char(weight >> 8);
      bytes[weightAt + 1] = char(weight & 0xFF);
    }
  }
  // The weight is part of the file name, so two copies in one directory do not overwrite each
  // other.
  const auto file = dir.path() / ("w" + std::to_string(weight) + ".ttf");
  pavoke::testing::WriteFile(file, bytes);
  return std::make_shared<TypefaceImpl_Sk>(detail::FaceData::Load(file.string(), 0));
}

TEST(Typeface, BoldFromWeight600) {
  // Declared before the typefaces, so the directory is destroyed after them.
  pavoke::testing::TempDir dir;
  // 599 and 600 sit on either side of the limit for bold. Both files come from the same font, yet
  // the typefaces must have different ids.
  auto w600 = WithWeight(dir, 600), w599 = WithWeight(dir, 599);
  EXPECT_EQ(w600->fontStyle().weight(), 600);
  EXPECT_TRUE(w600->isBold());
  EXPECT_FALSE(w599->isBold());
  EXPECT_NE(w600->uniqueID(), w599->uniqueID());
  auto bold = Pinned(kSans, 12, FontStyle::Bold())->getTypeface();
  EXPECT_TRUE(bold->isBold());
  EXPECT_FALSE(bold->isItalic());
  auto italic = Pinned(kSans, 12, FontStyle::Italic())->getTypeface();
  EXPECT_TRUE(italic->isItalic());
  EXPECT_TRUE(Pinned(kMono, 12)->getTypeface()->isFixedPitch());
  EXPECT_FALSE(Pinned(kSans, 12)->getTypeface()->isFixedPitch());
}

TEST(Typeface, TablesAndGlyphs) {
  auto t = Pinned(kSans, 12)->getTypeface();
  EXPECT_EQ(t->getUnitsPerEm(), 2048);
  EXPECT_GT(t->countGlyphs(), 1000);
  const int n = t->countTables();
  ASSERT_GT(n, 5);
  // One slot more than needed, so the array ends in a zero that cannot be mistaken for the tag
  // searched for.
  std::vector<uint32_t> tags(size_t(n) + 1, 0);
  EXPECT_EQ(t->getTableTags(tags.data()), n);
  EXPECT_NE(std::find(tags.begin(), tags.end(), kHead), tags.end());
  EXPECT_EQ(t->getTableSize(kHead), 54u);
  EXPECT_EQ(t->getTableSize(0x7a7a7a7a), 0u);
  // 'head' holds the magic number 0x5F0F3CF5 at offset 12.
  uint8_t magic[8] = {};
  EXPECT_EQ(t->getTableData(kHead, 12, 8, magic), 8u);
  EXPECT_EQ(std::memcmp(magic, "\x5F\x0F\x3C\xF5", 4), 0);
  // Reads are cut at the end of the table: from offset 50 of 54 only 4 of the 100 bytes asked for
  // remain. Starting at 54 leaves none.
  EXPECT_EQ(t->getTableData(kHead, 50, 100, magic), 4u);
  EXPECT_EQ(t->getTableData(kHead, 54, 4, magic), 0u);
  auto data = t->copyTableData(kHead);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 54u);
  EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(data->data()) + 12, magic, 0), 0);
  EXPECT_FALSE(t->copyTableData(0x7a7a7a7a));

  EXPECT_NE(t->unicharToGlyph('A'), 0);
  EXPECT_EQ(t->unicharToGlyph(0x4E2D), 0);  // no ideographs in DejaVu
  EXPECT_NE(Pinned(kCjk, 12)->getTypeface()->unicharToGlyph(0x4E2D), 0);
  // "a😀b" in UTF-16: the surrogate pair is one code point.
  const char16_t u16[] = u"a\U0001F600b";
  uint16_t g[2] = {};
  // The length is in bytes: four UTF-16 units make 8. The call returns 3, the number of glyphs in
  // the text, although the array has room for 2, so a caller can detect a short buffer.
  EXPECT_EQ(t->textToGlyphs(u16, 8, TextEncoding::kUTF16, g, 2), 3);
  EXPECT_EQ(g[0], t->unicharToGlyph('a'));
  const int32_t cps[2] = {'A', 'V'};
  uint16_t av[2];
  t->unicharsToGlyphs(cps, 2, av);
  EXPECT_EQ(av[1], t->unicharToGlyph('V'));
}

TEST(Typeface, KerningPairs) {
  auto t = Pinned(kSans, 12)->getTypeface();
  auto* impl = dynamic_cast<TypefaceImpl_Sk*>(t.get());
  // The expected result follows the font's own kerning flag, so the test holds whether or not the
  // installed build carries a kerning table.
  const bool has = FT_HAS_KERNING(impl->face()->face());
  const int32_t cps[3] = {'A', 'V', 'A'};
  uint16_t g[3];
  t->unicharsToGlyphs(cps, 3, g);
  // Three glyphs form two pairs. The starting value of 99 makes sure that a negative result was
  // really written.
  int32_t adj[2] = {99, 99};
  EXPECT_EQ(t->getKerningPairAdjustments(g, 3, adj), has);
  if (has) {
    EXPECT_LT(adj[0], 0);  // A and V tuck together
  }
}

TEST(Font, MeasuredRunIsTheSumOfWidths) {
  auto f = Pinned(kSans, 20);
  const char text[] = "Hello, AV";
  // A null array with room for 0 just asks for the number of glyphs.
  const int n = f->textToGlyphs(text, 9, TextEncoding::kUTF8, nullptr, 0);
  ASSERT_EQ(n, 9);
  std::vector<uint16_t> g(9);
  f->textToGlyphs(text, 9, TextEncoding::kUTF8, g.data(), 9);
  std::vector<float> w(9);
  f->getWidths(g.data(), 9, w.data());
  float sum = 0;
  for (float x : w) sum += x;
  Rect bounds;
  EXPECT_FLOAT_EQ(f->measureText(text, 9, TextEncoding::kUTF8, &bounds), sum);
  EXPECT_GT(bounds.width(), sum * 0.8f);
  EXPECT_LT(bounds.top, 0);
  std::vector<float> xs(9);
  f->getXPos(g.data(), 9, xs.data(), 5);
  // Each position is where a glyph starts, so the last one is the origin 5 plus all widths but its
  // own.
  EXPECT_FLOAT_EQ(xs[8], 5 + sum - w[8]);
  // Glyph ids measure the same as the text they came from.
  EXPECT_FLOAT_EQ(f->measureText(g.data(), 18, TextEncoding::kGlyphID, nullptr), sum);
  // The fixed-pitch font: every advance alike, 1233/2048 of the size.
  auto mono = Pinned(kMono, 20);
  EXPECT_NEAR(mono->measureText("iiWW", 4, TextEncoding::kUTF8, nullptr), 4 * 20 * 1233 / 2048.f,
              1e-3);
  // A stroking paint grows the ink bounds, not the advance.
  Paint stroke(0xFF000000);
  // Half of the stroke's width of 4 lies outside the outline, so the left bound moves out by 2
  // while the measured advance stays the same.
  stroke.setStyle(1);
  stroke.strokeWidth = 4;
  Rect grown;
  EXPECT_FLOAT_EQ(f->measureText(text, 9, TextEncoding::kUTF8, &grown, &stroke), sum);
  EXPECT_NEAR(grown.left, bounds.left - 2, 1e-3);
}

TEST(Font, MetricsAtSize) {
  auto f = Pinned(kSans, 20);
  FontMetrics m;
  const float spacing = f->getMetrics(&m);
  // The y axis points down, so distances above the baseline are negative and those below positive.
  // fXHeight is different: it is a positive height, hence the minus sign in its comparison with
  // the ascent.
  EXPECT_LT(m.fAscent, 0);
  EXPECT_GT(m.fDescent, 0);
  EXPECT_LE(m.fTop, m.fAscent);
  EXPECT_FLOAT_EQ(spacing, m.fDescent - m.fAscent + m.fLeading);
  EXPECT_TRUE(m.fFlags & FontMetrics::kUnderlinePositionIsValid_Flag);
  EXPECT_GT(m.fUnderlinePosition, 0);
  EXPECT_GT(m.fXHeight, 0);
  EXPECT_LT(m.fXHeight, -m.fAscent);
  // The spacing grows in proportion to the size, and a null metrics pointer is accepted when only
  // the spacing is wanted.
  EXPECT_FLOAT_EQ(f->makeWithSize(40)->getMetrics(nullptr), 2 * spacing);
}

TEST(Font, GlyphPaths) {
  auto f = Pinned(kSans, 20);
  const uint16_t o = f->unicharToGlyph('o'), space = f->unicharToGlyph(' ');
  auto path = Path::Make();
  ASSERT_TRUE(f->getPath(o, path));
  EXPECT_FALSE(path->isEmpty());
  const Rect b = path->getBounds();
  EXPECT_GT(b.width(), 5);
  EXPECT_LT(b.top, -5);  // above the baseline
  EXPECT_NEAR(b.bottom, 0, 1);
  EXPECT_FALSE(f->getPath(o, nullptr));
  auto untouched = Path::Make();
  untouched->moveTo(1, 1)->lineTo(2, 2);
  // A space has no outline. The call returns false and must leave the caller's path as it was,
  // still with its two points.
  EXPECT_FALSE(f->getPath(space, untouched));
  EXPECT_EQ(untouched->countPoints(), 2);

  struct Seen {
    int calls = 0;
    bool emptySecond = false;
    float scale = 0;
  } seen;
  const uint16_t glyphs[2] = {o, space};
  // The callback runs for the space too, with an empty path, so calls stay in step with the glyph
  // array. Its lambda captures nothing and reports through the context pointer. The matrix scales
  // by 20 / 2048, from font units to the font's size.
  f->getPaths(
      glyphs, 2,
      [](const Path::Ptr& p, const Matrix::Ptr& m, void* ctx) {
        auto* s = static_cast<Seen*>(ctx);
        if (++s->calls == 2) s->emptySecond = p->isEmpty();
        s->scale = m->getScaleX();
      },
      &seen);
  EXPECT_EQ(seen.calls, 2);
  EXPECT_TRUE(seen.emptySecond);
  EXPECT_FLOAT_EQ(seen.scale, 20.0f / 2048);
  // A null callback is accepted and does nothing.
  f->getPaths(glyphs, 2, nullptr, &seen);

  // An underline band through the middle of "o" is crossed by both sides of the ring.
  const Point pos[1] = {{10, 0}};
  // The band from -6 to -5 lies above the baseline, as y points down. The result is a start and an
  // end in x, shifted by the glyph's position 10; a band below the baseline misses the letter and
  // gives an empty list.
  auto cuts = f->getIntercepts(&o, 1, pos, -6, -5, nullptr);
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_NEAR(cuts[0], 10 + b.left, 1);
  EXPECT_NEAR(cuts[1], 10 + b.right, 1);
  EXPECT_TRUE(f->getIntercepts(&o, 1, pos, 5, 6, nullptr).empty());
}

// Text far taller than the canvas still draws (from its outlines, without a glyph bitmap of
// its size), also when its size is past the largest; the size reads back clamped.
TEST(Font, HugeTextDrawsFromItsOutlines) {
  for (const float size : {300.0f, 10000.0f, 100000.0f}) {
    SCOPED_TRACE(size);
    const int w = 64, h = 64;
    std::vector<uint32_t> px(size_t(w) * h, 0);
    auto canvas = Canvas::MakeRasterDirect({w, h, kBGRA_8888_ColorType, kPremul_AlphaType},
                                           px.data(), size_t(w) * 4);
    auto f = Pinned(kSans, size);
    // The largest size in the list is meant to exceed the limit, and reading it back gives the
    // limit itself.
    EXPECT_EQ(f->getSize(), std::min(size, FontImpl_Sk::kMaxSize));
    // A full block from just left of the canvas covers all of it.
    canvas->drawSimpleText("\xE2\x96\x88", 3, {-2, 32}, f, Paint(0xFF0000FF));
    const pavoke::testing::PixelView view{px.data(), w, h, size_t(w) * 4};
    // The second probe, near the top right corner, shows that the block covers the canvas and not
    // just the area around its origin.
    EXPECT_EQ(pavoke::testing::PixelAt(view, 32, 32), 0xFF0000FFu);
    EXPECT_EQ(pavoke::testing::PixelAt(view, 60, 5), 0xFF0000FFu);
  }
  // NaN is neither above nor below any limit, so a plain comparison would let it through; it has
  // to end up as 0.
  auto nan = Pinned(kSans, NAN);
  EXPECT_EQ(nan->getSize(), 0);
}

TEST(Font, DrawSimpleTextInksNearTheBaseline) {
  const int w = 60, h = 30;
  std::vector<uint32_t> px(size_t(w) * h, 0);
  auto canvas = Canvas::MakeRasterDirect({w, h, kBGRA_8888_ColorType, kPremul_AlphaType}, px.data(),
                                         size_t(w) * 4);
  auto f = Pinned(kSans, 20);
  canvas->drawSimpleText("HH", 2, {5, 22}, f, Paint(0xFF0000FF));
  // Null text and a null font are accepted, and neither call may add ink outside the letters drawn
  // above.
  canvas->drawSimpleText(nullptr, 2, {5, 22}, f, Paint(0xFF0000FF));
  canvas->drawSimpleText("HH", 2, {5, 22}, nullptr, Paint(0xFF0000FF));
  const pavoke::testing::PixelView view{px.data(), w, h, size_t(w) * 4};
  // The left stem of the first H: at x 5 + its bearing, from the cap height down to the
  // baseline; nothing above the cap height or left of the origin.
  int inked = 0, outside = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Pixels count as ink when they are more than half covered, so faint anti-aliased edges do
      // not register as outside.
      const bool on = (pavoke::testing::PixelAt(view, x, y) >> 24) > 128;
      inked += on;
      if (on && (y < 22 - 16 || y > 22 || x < 5)) ++outside;
    }
  }
  EXPECT_GT(inked, 60);
  EXPECT_EQ(outside, 0);
  // Some pixel of the stem is fully covered in the paint's colour.
  bool solid = false;
  // Four columns are searched, because the stem's exact place depends on its bearing and on how
  // the glyph is rasterised.
  for (int x = 6; x <= 9; ++x) solid |= pavoke::testing::PixelAt(view, x, 15) == 0xFF0000FF;
  EXPECT_TRUE(solid);
  // Clipped away: nothing drawn.
  std::vector<uint32_t> px2(size_t(w) * h, 0);
  auto c2 = Canvas::MakeRasterDirect({w, h, kBGRA_8888_ColorType, kPremul_AlphaType}, px2.data(),
                                     size_t(w) * 4);
  // The clip begins to the right of both letters, so not even a faint edge pixel may appear.
  c2->clipRect(Rect{40, 0, 60, 30}, ClipOp::kIntersect);
  c2->drawSimpleText("HH", 2, {5, 22}, f, Paint(0xFF0000FF));
  for (uint32_t p : px2) ASSERT_EQ(p, 0u);
}

}  // namespace
}  // namespace qvr
