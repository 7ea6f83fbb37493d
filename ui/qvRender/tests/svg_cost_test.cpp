// What an SVG document costs: parsing is charged as it goes, attributes are parsed once, the
// colour fallbacks nest boundedly, and the drawing is charged for what it covers, not for
// what it reaches.
#include <gtest/gtest.h>
#include <time.h>

#include <cmath>
#include <string>
#include <vector>

#include "testing/pixel_probe.h"
#include "testing/wait.h"
#include "ui/qvRender/detail/svg_document.h"
#include "ui/qvRender/detail/svg_render.h"
#include "ui/qvRender/image.h"
#include "ui/qvRender/log_print.h"
#include "ui/qvRender/svg_dom.h"
#include "ui/qvRender/tests/image_fixtures.h"

namespace qvr {
namespace {

using pavoke::testing::PixelNear;
using testing::Read;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

const char kHead[] =
    R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~";

struct LogRecorder : LogSink {
  std::vector<std::string> lines;
  LogRecorder() { SetLogSink(this); }
  ~LogRecorder() { SetLogSink(nullptr); }
  void write(int, const char*, unsigned, const char*, const char* tag, const char* m) override {
    lines.push_back(std::string(tag) + ":" + m);
  }
};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The CPU time a stopped document may take: the budget's quarter second in an optimised
// build, with room for a loaded machine, and for the checks of a sanitized debug build.
double CpuLimitSeconds() {
  double limit = 1.0;
#if !defined(__OPTIMIZE__)
  limit *= 4;
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
  limit *= 3;
#endif
  return limit * pavoke::testing::TimeScale();
}

// var() fallbacks nest up to 16 deep; deeper ones do not parse (the attribute is dropped, as
// any value that does not parse), and a document of them parses in time linear in its size
// instead of recursing once a level.
TEST(SvgCost, ColourFallbacksNestBoundedly) {
  auto nested = [](int depth, const std::string& last) {
    std::string v;
    for (int i = 0; i < depth; ++i) v += "var(--v" + std::to_string(i) + ", ";
    v += last;
    v += std::string(size_t(depth), ')');
    return v;
  };
  struct Case {
    int depth;
    std::string last;
    bool parses;
    size_t vars;
  } cases[] = {
      {1, "#00f", true, 1},   {16, "#00f", true, 16},     {15, "var(--x)", true, 16},
      {17, "#00f", false, 0}, {16, "var(--x)", false, 0}, {16, "bogus", false, 0},
  };
  for (const Case& c : cases) {
    const std::string v = nested(c.depth, c.last);
    SCOPED_TRACE(v);
    SVGColor col;
    ASSERT_EQ(detail::ParseSvgColor(v, &col), c.parses);
    if (!c.parses) continue;
    ASSERT_TRUE(col.vars);
    EXPECT_EQ(col.vars->size(), c.vars);
    EXPECT_EQ(col.vars->front(), "v0");
    if (c.last == "#00f") {
      EXPECT_EQ(col.argb, kBlue);
    }
  }
  // 600 KB of nesting, which overflowed the stack: the fill is left out, once logged, and the
  // rectangle takes the initial black.
  const std::string deep = nested(50000, "#00f");
  const std::string text = std::string(kHead) + R"~(width="4" height="4"><rect width="4" )~" +
                           "height=\"4\" fill=\"" + deep + "\"/></svg>";
  ASSERT_GT(text.size(), 600000u);
  LogRecorder log;
  const auto img = Read(Image::MakeFromSVG(text, 0, 0));
  ASSERT_EQ(img.w, 4);
  EXPECT_TRUE(PixelNear(img.view(), 2, 2, 0xFF000000));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "svg:1 values with var() fallbacks nested past 16 levels left out");
}

// A chain of entities doubling a run of blanks, expanded by expat into one attribute.
std::string Entities(int doublings, const char* seed) {
  std::string dtd = "<!DOCTYPE svg [<!ENTITY e0 \"" + std::string(seed) + "\">";
  for (int i = 1; i <= doublings; ++i) {
    dtd += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";&e" +
           std::to_string(i - 1) + ";\">";
  }
  return dtd + "]>";
}

// Small documents that asked for seconds of work the budget did not see: values grown from
// entities and parsed again at every visit, long transform lists, a group using itself, many
// undrawn children, translucent layers over a large image. Each ends (drawn or refused)
// within the budget's time, measured on the thread's CPU clock.
TEST(SvgCost, WorkTheBudgetDidNotSeeEndsInItsTime) {
  const std::string head = kHead;
  std::vector<std::pair<const char*, std::string>> docs;
  // 2 MB of blanks before "none" in a display value, looked at through 4,000 uses.
  {
    std::string t = Entities(18, "        ") + head +
                    R"~(width="64" height="64"><defs><rect id="r" width="64" height="64" )~"
                    R"~(fill="#f00" display="&e18;none"/></defs>)~";
    for (int i = 0; i < 4000; ++i) t += R"~(<use xlink:href="#r"/>)~";
    docs.emplace_back("DisplayFromEntities", t + "</svg>");
  }
  // Gradient and stop attributes behind 512 KB of blanks each, painted by 3,000 shapes.
  {
    std::string t = Entities(16, "        ") + head +
                    R"~(width="64" height="64"><defs><linearGradient id="g" x2="&e16;1">)~"
                    R"~(<stop offset="&e16;0" stop-color="&e16;#f00"/>)~"
                    R"~(<stop offset="&e16;1" stop-color="&e16;#00f"/></linearGradient></defs>)~";
    for (int i = 0; i < 3000; ++i) t += R"~(<rect width="1" height="1" fill="url(#g)"/>)~";
    docs.emplace_back("GradientAndStopAttributes", t + "</svg>");
  }
  // A 120 KB transform list, used 2,000 times.
  {
    std::string list;
    while (list.size() < 120000) list += "translate(0.001 0.001) ";
    std::string t = head +
                    R"~(width="64" height="64"><defs><rect id="r" width="1" height="1" )~"
                    "transform=\"" +
                    list + "\"/></defs>";
    for (int i = 0; i < 2000; ++i) t += R"~(<use xlink:href="#r"/>)~";
    docs.emplace_back("TransformLists", t + "</svg>");
  }
  docs.emplace_back("AGroupUsingItself",
                    head + R"~(width="64" height="64"><g id="a"><rect width="1" height="1"/>)~"
                           R"~(<use xlink:href="#a"/><use xlink:href="#a"/></g></svg>)~");
  {
    std::string t = head + R"~(width="64" height="64"><defs><g id="a">)~";
    for (int i = 0; i < 98000; ++i) t += R"~(<g display="none"/>)~";
    t += "</g></defs>";
    for (int i = 0; i < 1000; ++i) t += R"~(<use xlink:href="#a"/>)~";
    docs.emplace_back("UndrawnChildren", t + "</svg>");
  }
  docs.emplace_back("TranslucentLayers",
                    head +
                        R"~(width="8192" height="8192">)~"
                        R"~(<rect width="8192" height="8192" fill="#f00" opacity="0.5"/>)~"
                        R"~(<rect width="8192" height="8192" fill="#00f" opacity="0.5"/></svg>)~");
  for (const auto& [name, text] : docs) {
    SCOPED_TRACE(name);
    LogRecorder log;
    const double start = ThreadCpuSeconds();
    const auto img = Image::MakeFromSVG(text, 0, 0);
    const double cpu = ThreadCpuSeconds() - start;
    EXPECT_LT(cpu, CpuLimitSeconds());
    // A refusal says so, once.
    if (!img) {
      ASSERT_EQ(log.lines.size(), 1u);
      EXPECT_EQ(log.lines[0].rfind("svg:", 0), 0u) << log.lines[0];
    } else {
      EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    }
  }
}

// Values are parsed when the document is: what a paint reads no longer depends on the text.
TEST(SvgCost, AttributesAreParsedWithTheDocument) {
  const std::string text =
      std::string(kHead) +
      R"~(width="8" height="8"><defs><linearGradient id="g" x2="  1 "><stop offset=" 0 " )~"
      R"~(stop-color=" #f00 "/><stop offset="1" stop-color="#00f"/>)~"
      R"~(</linearGradient></defs><rect width="8" height="4" fill="url(#g)" )~"
      R"~(transform="translate(0 4)"/><rect width="8" height="4" )~"
      R"~(display=" none " fill="#0f0"/></svg>)~";
  auto doc = detail::ParseSvgDocument(text.data(), text.size());
  ASSERT_TRUE(doc);
  for (auto& [name, a] : doc->ids.at("g")->children[0]->attrs) a.text = "garbage";
  for (auto& child : doc->root->children) {
    for (auto& [name, a] : child->attrs) a.text = "garbage";
  }
  std::vector<uint32_t> px(64, 0);
  auto canvas =
      Canvas::MakeRasterDirect({8, 8, kBGRA_8888_ColorType, kPremul_AlphaType}, px.data(), 32);
  doc->containerSize = {8, 8};
  ASSERT_TRUE(detail::RenderSvgDocument(*doc, canvas.get()));
  const pavoke::testing::PixelView v{px.data(), 8, 8, 32};
  EXPECT_TRUE(PixelNear(v, 1, 1, 0));  // the hidden rectangle stays hidden
  const uint32_t left = px[5 * 8 + 0], right = px[5 * 8 + 7];
  EXPECT_GT(left >> 16 & 255, 200u) << std::hex << left;  // red end of the gradient
  EXPECT_GT(right & 255, 200u) << std::hex << right;      // blue end
}

// A map: a square, and one stroked outline of 3,000 points, nearly all of them above the image
// (as a country cut by the view), that comes down into it at the end. Points off the canvas are
// culled by the rasteriser, so they cost their points and no rows.
TEST(SvgCost, OffCanvasStrokesDraw) {
  std::string d = "M0 -40";
  for (int i = 0; i < 3000; ++i) {
    d += " L" + std::to_string(i % 250) + " " + std::to_string(-10 - (i * 7) % 60);
  }
  d += " L200 200 L250 200";
  const std::string text =
      std::string(kHead) + R"~(width="256" height="256"><rect x="20" y="20" width="100" )~" +
      R"~(height="100" fill="#00f"/><path fill="none" stroke="#f00" stroke-width="4" d=")~" + d +
      "\"/></svg>";
  ASSERT_GT(text.size(), 20000u);
  LogRecorder log;
  const auto img = Read(Image::MakeFromSVG(text, 0, 0));
  ASSERT_EQ(img.w, 256) << (log.lines.empty() ? "" : log.lines[0]);
  EXPECT_TRUE(PixelNear(img.view(), 70, 70, kBlue));
  EXPECT_TRUE(PixelNear(img.view(), 225, 200, kRed));
  EXPECT_TRUE(PixelNear(img.view(), 225, 190, 0));
  EXPECT_TRUE(log.lines.empty());
}

// Hairlines across the image cost their length, not the box they span: 100 lines across a
// 2048-pixel image, and 1,000 outlines across a 640-pixel one.
TEST(SvgCost, HairlinesAcrossTheImageDraw) {
  std::string lines = std::string(kHead) + R"~(width="2048" height="2048">)~";
  for (int i = 0; i < 100; ++i) {
    lines += "<line x1=\"0\" y1=\"" + std::to_string(i * 20) + "\" x2=\"2048\" y2=\"" +
             std::to_string(2047 - i * 20) + "\" stroke=\"#f00\"/>";
  }
  lines += "</svg>";
  std::string paths = std::string(kHead) + R"~(width="640" height="640">)~";
  for (int i = 0; i < 1000; ++i) {
    paths += "<path fill=\"none\" stroke=\"#0f0\" stroke-width=\"0.5\" d=\"M0 " +
             std::to_string(i * 0.64) + " L640 " + std::to_string(639 - i * 0.64) + "\"/>";
  }
  paths += "</svg>";
  LogRecorder log;
  const auto a = Read(Image::MakeFromSVG(lines, 0, 0));
  ASSERT_EQ(a.w, 2048) << (log.lines.empty() ? "" : log.lines[0]);
  // The first line runs from (0, 0) to (2048, 2047): its middle is red, a line's width away
  // from any other.
  EXPECT_EQ(a.px[size_t(1024) * 2048 + 1024] >> 24 > 0, true);
  EXPECT_TRUE(PixelNear(a.view(), 1500, 100, 0));
  const auto b = Read(Image::MakeFromSVG(paths, 0, 0));
  ASSERT_EQ(b.w, 640) << (log.lines.empty() ? "" : log.lines[0]);
  size_t green = 0;
  for (uint32_t p : b.px) green += (p >> 8 & 255) > 0;
  EXPECT_GT(green, b.px.size() / 4);
  EXPECT_TRUE(log.lines.empty());
}

// The parse spends the caller's budget as it goes: past it, no document and one log line.
TEST(SvgCost, TheParseStopsPastItsBudget) {
  std::string text = std::string(kHead) + R"~(width="8" height="8">)~";
  for (int i = 0; i < 1000; ++i) text += R"~(<rect width="1" height="1" fill="#f00"/>)~";
  text += "</svg>";
  detail::SvgBudget ample;
  ASSERT_TRUE(detail::ParseSvgDocument(text.data(), text.size(), &ample));
  EXPECT_GT(ample.spent[detail::SvgBudget::kParse], int64_t(text.size()));
  const int64_t cost = ample.spent[detail::SvgBudget::kParse];
  for (int64_t left : {cost / 2, cost - 1000}) {
    LogRecorder log;
    detail::SvgBudget tight;
    tight.work = left;
    EXPECT_FALSE(detail::ParseSvgDocument(text.data(), text.size(), &tight));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("svg:parse stopped", 0), 0u) << log.lines[0];
  }
  // A comment hands nothing over until it ends: the text is charged before it is read, and
  // 8 MB of it are refused unread.
  const std::string comment = std::string(kHead) + R"~(width="8" height="8"><!--)~" +
                              std::string(8 << 20, 'x') + "--></svg>";
  LogRecorder log;
  detail::SvgBudget tight;
  tight.work = 1000000;
  EXPECT_FALSE(detail::ParseSvgDocument(comment.data(), comment.size(), &tight));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "svg:parse stopped past 200000000 units of work, 0 bytes of " +
                              std::to_string(comment.size()) + " read");
}

}  // namespace
}  // namespace qvr
