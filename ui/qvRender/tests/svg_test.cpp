#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "testing/pixel_probe.h"
#include "ui/qvRender/bitmap.h"
#include "ui/qvRender/detail/svg_document.h"
#include "ui/qvRender/detail/svg_render.h"
#include "ui/qvRender/log_print.h"
#include "ui/qvRender/svg_dom.h"
#include "ui/qvRender/tests/image_fixtures.h"

namespace qvr {
namespace {

using pavoke::testing::PixelNear;
using testing::Read;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kNone = 0;

SVGDom::Ptr Dom(const std::string& text) { return SVGDom::Make(text.data(), text.size()); }

const char kSquare[] =
    R"~(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)~"
    R"~(<rect width="24" height="24" fill="#f00"/></svg>)~";

TEST(SvgImage, SizesFromTheDocumentOrTheCaller) {
  auto own = Image::MakeFromSVG(kSquare, 0, 0);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->width(), 24);
  EXPECT_EQ(own->height(), 24);
  EXPECT_TRUE(PixelNear(Read(own).view(), 12, 12, kRed));
  EXPECT_FALSE(Image::MakeFromSVG(kSquare, 100000, 100000));  // over the caps
  // 48 x 32: the view box meets the viewport, centred (x from 8 to 40).
  auto wide = Image::MakeFromSVG(kSquare, 48, 32);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width(), 48);
  EXPECT_EQ(wide->height(), 32);
  const auto w = Read(wide);
  EXPECT_TRUE(PixelNear(w.view(), 6, 16, kNone));
  EXPECT_TRUE(PixelNear(w.view(), 9, 16, kRed));
  EXPECT_TRUE(PixelNear(w.view(), 38, 31, kRed));
  EXPECT_TRUE(PixelNear(w.view(), 41, 16, kNone));
  // Without preserving the aspect ratio the square stretches over the whole image.
  std::string none = kSquare;
  none.insert(none.find("viewBox"), R"~(preserveAspectRatio="none" )~");
  EXPECT_TRUE(PixelNear(Read(Image::MakeFromSVG(none, 48, 32)).view(), 1, 16, kRed));
  // Slicing covers the viewport and keeps the top-left for xMinYMin: the view box scaled by
  // 2, its bottom third cut off.
  std::string slice = kSquare;
  slice.insert(slice.find("viewBox"), R"~(preserveAspectRatio="xMinYMin slice" )~");
  slice.insert(slice.find("</svg>"), R"~(<rect x="16" width="8" height="8" fill="#00f"/>)~");
  const auto sliced = Read(Image::MakeFromSVG(slice, 48, 32));
  ASSERT_EQ(sliced.w, 48);
  EXPECT_TRUE(PixelNear(sliced.view(), 44, 8, kBlue));
  EXPECT_TRUE(PixelNear(sliced.view(), 1, 31, kRed));
  EXPECT_TRUE(PixelNear(sliced.view(), 44, 20, kRed));
}

TEST(SvgImage, PercentagesAloneGiveNoSize) {
  const std::string pct =
      R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="50%"><rect width="5" height="5"/></svg>)~";
  EXPECT_FALSE(Image::MakeFromSVG(pct, 0, 0));
  auto sized = Image::MakeFromSVG(pct, 10, 10);
  ASSERT_TRUE(sized);
  EXPECT_TRUE(PixelNear(Read(sized).view(), 2, 2, 0xFF000000));
  EXPECT_TRUE(PixelNear(Read(sized).view(), 7, 7, kNone));
}

TEST(SvgImage, MalformedAndOversizedDocumentsGiveNothing) {
  const std::string bad[] = {
      "",
      "not xml at all",
      R"~(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)~",
      R"~(<g xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)~",
      R"~(<svg width="4" height="4"><rect></svg>)~",
      R"~(<svg width="100000" height="100000"/>)~",
      R"~(<svg width="16385" height="1"/>)~",
      R"~(<svg width="3e38in" height="3e38in"/>)~",
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Image::MakeFromSVG(text, 0, 0));
  }
  EXPECT_FALSE(Dom(""));
  EXPECT_FALSE(Dom(bad[2]));
  EXPECT_FALSE(Dom(bad[3]));
  // Nesting far deeper than icons go is refused rather than walked.
  std::string deep = R"~(<svg width="4" height="4">)~";
  for (int i = 0; i < 1000; ++i) deep += "<g>";
  for (int i = 0; i < 1000; ++i) deep += "</g>";
  EXPECT_FALSE(Dom(deep + "</svg>"));
  // A use that leads back to itself ends.
  auto loop = Image::MakeFromSVG(
      R"~(<svg xmlns:xlink="http://www.w3.org/1999/xlink" width="4" height="4">)~"
      R"~(<g id="a"><rect width="1" height="1"/><use xlink:href="#a"/></g></svg>)~",
      0, 0);
  ASSERT_TRUE(loop);
  EXPECT_TRUE(PixelNear(Read(loop).view(), 0, 0, 0xFF000000));
}

struct LogRecorder : LogSink {
  std::vector<std::string> lines;
  void write(int, const char*, unsigned, const char*, const char* tag, const char* m) override {
    lines.push_back(std::string(tag) + ":" + m);
  }
};

// Documents whose drawing fans out far past their size: each stops within the budget and
// leaves no image, with the stop logged.
TEST(SvgImage, WorkPastTheBudgetGivesNoImage) {
  const std::string head =
      R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~";
  // A group using itself twice: two to the power of the depth limit.
  std::string twice = head + R"~(width="32" height="32"><g id="a">)~"
                             R"~(<rect width="1" height="1"/><use xlink:href="#a"/>)~"
                             R"~(<use xlink:href="#a"/></g></svg>)~";
  // Eleven levels of four uses each: four million rectangles from 1.4 KB.
  std::string fan = head + R"~(width="32" height="32"><defs><rect id="l0" width="2" height="2"/>)~";
  for (int i = 1; i <= 11; ++i) {
    const std::string below = "#l" + std::to_string(i - 1);
    fan += "<g id=\"l" + std::to_string(i) + "\">";
    for (int j = 0; j < 4; ++j) fan += "<use xlink:href=\"" + below + "\"/>";
    fan += "</g>";
  }
  fan += R"~(</defs><use xlink:href="#l11"/></svg>)~";
  // Sixty nested translucent groups over the whole of a large canvas.
  std::string layers = head + R"~(width="4096" height="4096">)~";
  for (int i = 0; i < 60; ++i) layers += R"~(<g opacity="0.99">)~";
  layers += R"~(<rect width="4096" height="4096" fill="#00f"/>)~";
  for (int i = 0; i < 60; ++i) layers += "</g>";
  layers += "</svg>";
  // A hundred full-canvas rectangles used a hundred times.
  std::string cover = head + R"~(width="2048" height="2048"><defs><g id="r">)~";
  for (int i = 0; i < 100; ++i) cover += R"~(<rect width="2048" height="2048" fill="#0f0"/>)~";
  cover += "</g></defs>";
  for (int i = 0; i < 100; ++i) cover += R"~(<use xlink:href="#r"/>)~";
  cover += "</svg>";

  LogRecorder log;
  SetLogSink(&log);
  for (const std::string* text : {&twice, &fan, &layers, &cover}) {
    SCOPED_TRACE(text->substr(0, 300));
    log.lines.clear();
    EXPECT_FALSE(Image::MakeFromSVG(*text, 0, 0));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("svg:render stopped", 0), 0u) << log.lines[0];
    // Rendered onto a caller's canvas, nothing of the half-done drawing stays (the layers and
    // covers of a small canvas are small, and one fan-out shows it).
    if (text != &twice) continue;
    auto dom = Dom(*text);
    ASSERT_TRUE(dom);
    dom->setContainerSize({32, 32});
    std::vector<uint32_t> px(32 * 32, 0xFF808080);
    auto canvas = Canvas::MakeRasterDirect({32, 32, kBGRA_8888_ColorType, kPremul_AlphaType},
                                           px.data(), 32 * 4);
    dom->render(canvas.get());
    EXPECT_EQ(px, std::vector<uint32_t>(32 * 32, 0));
  }
  SetLogSink(nullptr);
}

// The work of each element counts in units that track its time: edges walked across the
// image and tangled within a row, points drawn again through each use, gradient stops over the
// pixels they paint, covered pixels, children walked whether drawn or not, and bytes of paint
// references copied into every element. Each document comes in two sizes, one within the
// budget (drawn) and one past it (no image, one log line).
struct BudgetCase {
  const char* name;
  std::string within, past;
};

const std::vector<BudgetCase>& BudgetCases() {
  static const std::vector<BudgetCase> cases = [] {
    const std::string head =
        R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~"
        R"~(width="256" height="256">)~";
    // A path of 200 edges from the top of the image to the bottom, used again and again.
    auto tall = [&](int uses) {
      std::string d = "M0 0";
      for (int i = 0; i < 200; ++i) d += " L" + std::to_string(i) + (i % 2 ? " 0" : " 256");
      std::string text = head + "<defs><path id=\"p\" fill=\"#f00\" d=\"" + d + "\"/></defs>";
      for (int i = 0; i < uses; ++i) text += R"~(<use xlink:href="#p"/>)~";
      return text + "</svg>";
    };
    // Short edges tangled within one row: each is sorted in among all the others.
    auto tangle = [&](int edges) {
      std::string d = "M100 100";
      for (int i = 0; i < edges; ++i) {
        d += " l" + std::to_string(std::cos(i * 2.4) / 2) + " " +
             std::to_string(std::sin(i * 2.4) / 2);
      }
      return head + "<path fill=\"#f00\" d=\"" + d + "\"/></svg>";
    };
    // 2,001 points along one row, used again and again: the points count, the level edges do not.
    auto flat = [&](int uses) {
      std::string d = "M0 5";
      for (int i = 0; i < 1000; ++i) d += " h10 h-10";
      std::string text =
          head + "<defs><path id=\"p\" stroke=\"none\" fill=\"#f00\" d=\"" + d + "\"/></defs>";
      for (int i = 0; i < uses; ++i) text += R"~(<use xlink:href="#p"/>)~";
      return text + "</svg>";
    };
    // One gradient of 1,000 stops, painted over the whole image once per rectangle.
    auto stops = [&](int rects) {
      std::string text = head + R"~(<defs><linearGradient id="g" y2="1">)~";
      for (int i = 0; i < 1000; ++i) {
        text += "<stop offset=\"" + std::to_string(i / 1000.0) + "\" stop-color=\"#" +
                (i % 2 ? "f00" : "00f") + "\"/>";
      }
      text += "</linearGradient></defs>";
      for (int i = 0; i < rects; ++i)
        text += R"~(<rect width="256" height="256" fill="url(#g)"/>)~";
      return text + "</svg>";
    };
    // Rectangles over the whole image, 65,536 pixels each.
    auto cover = [&](int rects) {
      std::string text = head;
      for (int i = 0; i < rects; ++i) text += R"~(<rect width="256" height="256" fill="#00f"/>)~";
      return text + "</svg>";
    };
    // A group of 10,000 children that draw nothing, used again and again.
    auto skipped = [&](int uses) {
      std::string text = head + R"~(<defs><g id="a">)~";
      for (int i = 0; i < 10000; ++i) text += "<stop/>";
      text += "</g></defs>";
      for (int i = 0; i < uses; ++i) text += R"~(<use xlink:href="#a"/>)~";
      return text + "</svg>";
    };
    // A 100 KB paint reference inherited by every shape of a group.
    auto inherited = [&](int rects) {
      std::string text = head + "<g fill=\"url(#" + std::string(100000, 'a') + ") #f00\">";
      for (int i = 0; i < rects; ++i) text += R"~(<rect width="1" height="1"/>)~";
      return text + "</g></svg>";
    };
    return std::vector<BudgetCase>{
        {"EdgesAcrossTheImage", tall(120), tall(200)},
        {"EdgesTangledWithinARow", tangle(5000), tangle(12000)},
        {"PathPointsThroughUses", flat(2500), flat(3500)},
        {"GradientStopsOverPixels", stops(7), stops(10)},
        {"CoveredPixels", cover(1100), cover(1300)},
        {"ChildrenWalked", skipped(1700), skipped(2300)},
        {"BytesOfInheritedPaint", inherited(3500), inherited(4500)},
    };
  }();
  return cases;
}

class SvgBudgetKind : public ::testing::TestWithParam<size_t> {};

TEST_P(SvgBudgetKind, StopsPastItsBudget) {
  const BudgetCase& c = BudgetCases()[GetParam()];
  LogRecorder log;
  SetLogSink(&log);
  EXPECT_TRUE(Image::MakeFromSVG(c.within, 0, 0));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(Image::MakeFromSVG(c.past, 0, 0));
  SetLogSink(nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].rfind("svg:render stopped", 0), 0u) << log.lines[0];
}

INSTANTIATE_TEST_SUITE_P(Kinds, SvgBudgetKind, ::testing::Range(size_t(0), size_t(7)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(BudgetCases()[info.param].name);
                         });

// Ordinary art that a peer draws in about 100 ms draws whole: a thousand uses of one
// 64-point outline, filled and stroked, and an icon of 5,000 curve segments in 20 outlines.
TEST(SvgImage, DetailedArtDraws) {
  const std::string head =
      R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~"
      R"~(width="256" height="256" )~";
  std::string star;
  for (int i = 0; i < 64; ++i) {
    const double a = i * 2 * M_PI / 64, r = i % 2 ? 6 : 8;
    star += (i ? " L" : "M") + std::to_string(8 + r * std::cos(a)) + " " +
            std::to_string(8 + r * std::sin(a));
  }
  std::string uses =
      head + R"~(viewBox="0 0 256 256"><defs><path id="s" d=")~" + star + "z\"/></defs>";
  for (int i = 0; i < 1000; ++i) {
    uses += "<use xlink:href=\"#s\" x=\"" + std::to_string(i % 32 * 8) + "\" y=\"" +
            std::to_string(i / 32 * 8) + "\" fill=\"#00f\" stroke=\"#f00\"/>";
  }
  uses += "</svg>";
  std::string icon = head + R"~(viewBox="0 0 24 24">)~";
  for (int p = 0; p < 20; ++p) {
    const double cx = 3 + p % 5 * 4.5, cy = 3 + p / 5 * 5.5;
    std::string d = "M" + std::to_string(cx + 2) + " " + std::to_string(cy);
    for (int i = 1; i <= 250; ++i) {
      const double a = i * 2 * M_PI / 250, r = 2 + 0.3 * std::sin(i * 0.9);
      const double am = a - M_PI / 500, rm = 2 + 0.3 * std::sin(i * 0.9 - 0.45);
      d += " S" + std::to_string(cx + rm * std::cos(am)) + " " +
           std::to_string(cy + rm * std::sin(am)) + " " + std::to_string(cx + r * std::cos(a)) +
           " " + std::to_string(cy + r * std::sin(a));
    }
    icon += "<path fill=\"#00f\" stroke=\"#f00\" stroke-width=\".75\" d=\"" + d + "z\"/>";
  }
  icon += "</svg>";

  LogRecorder log;
  SetLogSink(&log);
  const auto u = Read(Image::MakeFromSVG(uses, 0, 0));
  ASSERT_EQ(u.w, 256);
  // The last use's middle lies at (64, 256); the corner before the first use is bare; every
  // use's red rim shows where the next one leaves it.
  EXPECT_TRUE(PixelNear(u.view(), 64, 252, kBlue));
  EXPECT_TRUE(PixelNear(u.view(), 0, 0, kNone));
  size_t red = 0;
  for (uint32_t p : u.px) red += p == kRed;
  EXPECT_GT(red, u.px.size() / 20);
  const auto i = Read(Image::MakeFromSVG(icon, 0, 0));
  ASSERT_EQ(i.w, 256);
  // The middle of the first outline (3, 3) at 256/24 pixels a unit, its rim, and the gap
  // between outlines.
  EXPECT_TRUE(PixelNear(i.view(), 32, 32, kBlue));
  EXPECT_TRUE(PixelNear(i.view(), 53, 32, kRed));
  EXPECT_TRUE(PixelNear(i.view(), 32, 250, kNone));
  EXPECT_TRUE(log.lines.empty());
  SetLogSink(nullptr);
}

// Hostile shapes each stop at the budget, before the work they ask for: many stops repeated
// over a large image, linear and radial; a use fan-out of children that draw nothing; a
// gradient among many other children painted by many shapes; a long paint reference inherited
// by many shapes; and strokes and fills under matrices that overflow.
TEST(SvgImage, HostileShapesStopAtTheBudget) {
  const std::string head =
      R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~";
  auto stops = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      s += "<stop offset=\"" + std::to_string(double(i) / n) + "\" stop-color=\"#" +
           (i % 2 ? "f00" : "00f") + "\"/>";
    }
    return s;
  };
  const std::string repeat =
      head +
      R"~(width="2048" height="2048"><defs><linearGradient id="g" x2=".05" y2=".03" )~"
      R"~(spreadMethod="repeat">)~" +
      stops(4000) +
      R"~(</linearGradient></defs><rect width="2048" height="2048" fill="url(#g)"/></svg>)~";
  const std::string reflect =
      head +
      R"~(width="4096" height="4096"><defs><radialGradient id="g" r=".05" )~"
      R"~(spreadMethod="reflect">)~" +
      stops(4095) +
      R"~(</radialGradient></defs><rect width="4096" height="4096" fill="url(#g)"/></svg>)~";
  std::string fanOut = head + R"~(width="32" height="32"><defs><g id="a">)~";
  for (int i = 0; i < 50000; ++i) fanOut += "<stop/>";
  fanOut += "<rect width=\"1\" height=\"1\"/></g></defs>";
  for (int i = 0; i < 4900; ++i) fanOut += R"~(<use xlink:href="#a"/>)~";
  fanOut += "</svg>";
  std::string children = head + R"~(width="32" height="32"><defs><linearGradient id="g">)~";
  for (int i = 0; i < 50000; ++i) children += "<g/>";
  children += R"~(<stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#00f"/>)~";
  children += "</linearGradient></defs>";
  for (int i = 0; i < 4900; ++i) children += R"~(<rect width="1" height="1" fill="url(#g)"/>)~";
  children += "</svg>";
  std::string paint =
      head + R"~(width="32" height="32"><g fill="url(#)~" + std::string(2 << 20, 'a') + ") #f00\">";
  for (int i = 0; i < 9000; ++i) paint += R"~(<rect width="1" height="1"/>)~";
  paint += "</g></svg>";

  LogRecorder log;
  SetLogSink(&log);
  const std::string* const texts[] = {&repeat, &reflect, &fanOut, &children, &paint};
  for (const std::string* text : texts) {
    SCOPED_TRACE(text->substr(0, 200));
    log.lines.clear();
    EXPECT_FALSE(Image::MakeFromSVG(*text, 0, 0));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("svg:render stopped", 0), 0u) << log.lines[0];
  }
  SetLogSink(nullptr);
}

// Translucent groups drawn through layers of their own reach: the same nesting over a small
// shape is well within the budget, and the opacities multiply.
TEST(SvgImage, TranslucentGroupsNestCheaply) {
  std::string text = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="4096" height="4096">)~";
  for (int i = 0; i < 60; ++i) text += R"~(<g opacity="0.99">)~";
  text += R"~(<rect x="4000" y="10" width="8" height="8" fill="#00f"/>)~";
  for (int i = 0; i < 60; ++i) text += "</g>";
  text += "</svg>";
  const auto img = Read(Image::MakeFromSVG(text, 0, 0));
  ASSERT_EQ(img.w, 4096);
  // 0.99 to the 60th, with each layer's 8-bit rounding.
  const uint32_t ink = img.px[size_t(14) * 4096 + 4004];
  EXPECT_EQ(ink & 0xFFFF00, 0u);
  EXPECT_EQ(ink >> 24, ink & 0xFF);
  EXPECT_NEAR(ink >> 24, 255 * std::pow(0.99, 60), 20);
  EXPECT_TRUE(PixelNear(img.view(), 3999, 14, kNone));
  EXPECT_TRUE(PixelNear(img.view(), 4004, 18, kNone));
}

TEST(SvgDom, RootGeometryAndLookups) {
  auto dom = Dom(R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="1 2 30 40">)~"
                 R"~(<path id="p" d="M0 0h4v4z"/><svg id="inner" x="3" width="10" height="12"/>)~"
                 R"~(<unknownThing id="u"><rect id="hidden"/></unknownThing></svg>)~");
  ASSERT_TRUE(dom);
  std::unique_ptr<SVGSVG> root(dom->getRoot());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->tag(), 32);
  EXPECT_EQ(root->getWidth(), (SVGLength{100, SVGLength::kPercentage}));
  EXPECT_EQ(root->getHeight(), (SVGLength{100, SVGLength::kPercentage}));
  const SVGViewBox vb = root->getViewBox();
  EXPECT_TRUE(vb.present);
  EXPECT_EQ(vb.value, (Rect{1, 2, 31, 42}));
  EXPECT_EQ(root->getPreserveAspectRatio(), SVGPreserveAspectRatio{});
  const Size s = root->intrinsicSize({200, 50, 90});
  EXPECT_FLOAT_EQ(s.width, 200);
  EXPECT_FLOAT_EQ(s.height, 50);
  EXPECT_EQ(dom->findNodeById("nothing"), nullptr);
  EXPECT_EQ(dom->findNodeById("p"), nullptr);
  EXPECT_EQ(dom->findNodeById("hidden"), nullptr);
  std::unique_ptr<SVGSVG> inner(dom->findNodeById("inner"));
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->tag(), 32);
  EXPECT_EQ(inner->getX(), (SVGLength{3, SVGLength::kNumber}));
  EXPECT_EQ(inner->getWidth(), (SVGLength{10, SVGLength::kNumber}));
  EXPECT_FALSE(inner->getViewBox().present);
  // Wrappers share the element: a change through one shows through another.
  inner->setHeight({7, SVGLength::kMM});
  std::unique_ptr<SVGSVG> again(dom->findNodeById("inner"));
  EXPECT_EQ(again->getHeight(), (SVGLength{7, SVGLength::kMM}));
}

TEST(SvgDom, AttributesAsWrittenInADocument) {
  auto dom = Dom(R"~(<svg width="10" height="10"/>)~");
  ASSERT_TRUE(dom);
  std::unique_ptr<SVGSVG> root(dom->getRoot());
  struct Case {
    const char* name;
    const char* value;
    bool own, common;
  } cases[] = {
      {"width", "50px", true, true},
      {"viewBox", "0 0 5 5", true, true},
      {"preserveAspectRatio", "xMaxYMin slice", true, true},
      {"width", "abc", false, false},
      {"fill", "red", false, true},
      {"fill", "#12", false, false},
      {"transform", "rotate(45 5 5)", false, true},
      {"transform", "spin(3)", false, false},
      {"stroke-linecap", "round", false, true},
      {"stroke-linecap", "pointy", false, false},
      {"bogus", "1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    EXPECT_EQ(root->parseAndSetAttribute(c.name, c.value), c.own);
    EXPECT_EQ(root->setAttribute(c.name, c.value), c.common);
  }
  EXPECT_EQ(root->getWidth(), (SVGLength{50, SVGLength::kPX}));
  EXPECT_EQ(
      root->getPreserveAspectRatio(),
      (SVGPreserveAspectRatio{SVGPreserveAspectRatio::kXMaxYMin, SVGPreserveAspectRatio::kSlice}));
  EXPECT_EQ(root->getViewBox().value, (Rect{0, 0, 5, 5}));
}

struct Surface {
  std::vector<uint32_t> px;
  Canvas::Ptr canvas;
  int w;
  explicit Surface(int size) : px(size_t(size) * size, 0), w(size) {
    canvas = Canvas::MakeRasterDirect({size, size, kBGRA_8888_ColorType, kPremul_AlphaType},
                                      px.data(), size_t(size) * 4);
  }
  pavoke::testing::PixelView view() const { return {px.data(), w, w, size_t(w) * 4}; }
};

// A path's data is parsed with the document: every use draws that outline, not the text.
TEST(SvgImage, UsesDrawTheOutlineParsedWithTheDocument) {
  const std::string text =
      R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~"
      R"~(width="8" height="8"><defs><path id="p" d="M0 0h4v4h-4z" fill="#00f"/></defs>)~"
      R"~(<use xlink:href="#p"/><use xlink:href="#p" x="4" y="4"/></svg>)~";
  auto doc = detail::ParseSvgDocument(text.data(), text.size());
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->ids.at("p")->outline);
  doc->ids.at("p")->attrs.erase("d");
  Surface s(8);
  doc->containerSize = {8, 8};
  EXPECT_TRUE(detail::RenderSvgDocument(*doc, s.canvas.get()));
  EXPECT_TRUE(PixelNear(s.view(), 1, 1, kBlue));
  EXPECT_TRUE(PixelNear(s.view(), 6, 6, kBlue));
  EXPECT_TRUE(PixelNear(s.view(), 6, 1, kNone));
}

TEST(SvgDom, RenderAndTheContainerOperationLeavesTheDocumentAlone) {
  auto dom =
      Dom(R"~(<svg width="8" height="8"><rect width="50%" height="100%" fill="#00f"/></svg>)~");
  ASSERT_TRUE(dom);
  dom->setContainerSize({8, 8});
  Surface a(8);
  dom->render(a.canvas.get());
  EXPECT_TRUE(PixelNear(a.view(), 3, 4, kBlue));
  EXPECT_TRUE(PixelNear(a.view(), 4, 4, kNone));
  std::unique_ptr<SVGSVG> root(dom->getRoot());
  root->appendChild(std::shared_ptr<SVGNode>(dom->getRoot()));
  root->setTransform(MatrixImpl_Sk::Create(detail::M33::Scale(3, 3)));
  root->setViewBox({Rect{0, 0, 1, 1}, true});
  Surface b(8);
  dom->render(b.canvas.get());
  EXPECT_EQ(a.px, b.px);
  dom->render(nullptr);  // nothing, and no crash
}

TEST(SvgNode, RenderTakesTheCallersPresentation) {
  auto dom =
      Dom(R"~(<svg width="8" height="8"><defs><linearGradient id="g"/></defs>)~"
          R"~(<rect width="4" height="8"/><rect x="4" width="4" height="8" fill="var(--accent)"/>)~"
          R"~(<rect y="6" width="8" height="2" fill="url(#g) #0f0"/></svg>)~");
  ASSERT_TRUE(dom);
  std::unique_ptr<SVGSVG> root(dom->getRoot());
  const std::map<std::string, uint32_t> colors{{"accent", 0xFF00FFFF}};
  SVGPresentation pres;
  pres.colors = &colors;
  pres.fill = {SVGPaint{SVGPaint::kColor, SVGColor{0, kRed, nullptr}, 0, ""}, true};
  Surface s(8);
  const SVGLengthContext lengths{8, 8, 90};
  SVGRenderParams params;
  params.lengthContext = &lengths;
  params.presentation = &pres;
  params.canvas = s.canvas.get();
  root->render(params);
  EXPECT_TRUE(PixelNear(s.view(), 1, 1, kRed));        // inherits the caller's fill
  EXPECT_TRUE(PixelNear(s.view(), 6, 1, 0xFF00FFFF));  // a colour variable from the map
  EXPECT_TRUE(PixelNear(s.view(), 6, 7, 0xFF00FF00));  // ids do not resolve: the fallback
  // No canvas: nothing drawn, nothing broken.
  params.canvas = nullptr;
  root->render(params);
  // Geometry of the whole tree.
  auto path = root->asPath(params);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->getBounds(), (Rect{0, 0, 8, 8}));
  EXPECT_EQ(root->objectBoundingBox(params), (Rect{0, 0, 8, 8}));
  Paint paint;
  EXPECT_FALSE(root->asPaint(params, &paint));
}

}  // namespace
}  // namespace qvr
