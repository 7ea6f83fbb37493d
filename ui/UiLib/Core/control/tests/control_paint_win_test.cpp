/*
 * Checks what a control paints and in which order, on both drawing paths. Draw goes to a canvas
 * over a 20 x 20 pixel array that the tests inspect directly, while DoPaint goes to a device
 * context through the GDI helpers, which RecordingGdi replaces with a written log. Background
 * images are requested from the fake paint manager on the canvas path and drawn by the helpers on
 * the other. The fixture installs the helpers before the control is set up and removes them at the
 * end. The canvas is not cleared between paints, so tests wipe the pixels where old ones would
 * matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"

namespace UiLib {
namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

std::u16string Text(const CUiString& s) { return s.GetData(); }

// Descriptions read from a table (anything else is a bare file name), and every drawing call
// written down in order.
class RecordingGdi : public ControlGdiHelpers {
 public:
  // Tests fill the table to give a short name a destination, corners or a scale mode without
  // relying on the real parser.
  void ParseImageString(const char16_t* text, ImageDescription* out) override {
    auto it = parsed.find(text);
    if (it != parsed.end()) {
      *out = it->second;
    } else {
      out->file = text;
    }
  }
  void DrawColor(HDC, const RECT& r, uint32_t argb) override { Log("color", r, argb); }
  // Only the step count and the first colour are logged; the second colour of a gradient does not
  // show in the record.
  void DrawGradient(HDC, const RECT& r, uint32_t a, uint32_t b, int steps) override {
    Log("gradient" + std::to_string(steps), r, a);
  }
  void DrawLine(HDC, const RECT& r, int width, uint32_t argb, int style) override {
    Log("line" + std::to_string(width), r, argb);
  }
  void DrawRect(HDC, const RECT& r, int width, uint32_t argb) override {
    Log("rect" + std::to_string(width), r, argb);
  }
  void DrawRoundRect(HDC, const RECT& r, int width, int, int, uint32_t argb) override {
    Log("round" + std::to_string(width), r, argb);
  }
  bool DrawImageString(HDC, CPaintManagerUI*, const RECT& item, const RECT&,
                       const ThemeImageValue& image, const char16_t*) override {
    // Logged before the result is known, so a failed image shows up in the order as well. Only
    // "ok.png" succeeds; the false for other names is what makes the control forget its image.
    Log("image", item, 0);
    return CUiString(image.GetImage()) == u"ok.png";
  }
  uint32_t AdjustColor(uint32_t argb, short, short, short) override { return argb; }
  std::unique_ptr<ScopedGdiClip> GenerateClip(HDC, const RECT& r) override {
    Log("rectclip", r, 0);
    // The call is logged but nothing is clipped, so the later rectangles appear as the control
    // passed them.
    return nullptr;
  }
  std::unique_ptr<ScopedGdiClip> GenerateRoundClip(HDC, const RECT&, const RECT& item, int,
                                                   int) override {
    Log("clip", item, 0);
    return nullptr;
  }

  void Log(const std::string& what, const RECT& r, uint32_t argb) {
    char line[96];
    // The casts match the format: %ld takes a long and %08X an unsigned int, whatever types RECT
    // and uint32_t are built on. A text longer than the buffer would be cut, not overrun.
    std::snprintf(line, sizeof line, "%s %ld,%ld,%ld,%ld %08X", what.c_str(), long(r.left),
                  long(r.top), long(r.right), long(r.bottom), unsigned(argb));
    calls.push_back(line);
  }
  std::map<std::u16string, ImageDescription> parsed;
  std::vector<std::string> calls;
};

// A control that can be told it has the focus, as the focus events would.
class TestControl : public CControlUI {
 public:
  void SetFocused(bool focused) { focused_ = focused; }
  // Writes the rectangle directly instead of through SetPos, so no size delegate runs and no
  // repaint is requested.
  void Place(const RECT& r) { item_ = r; }
  // Subclasses are not drawn on a canvas by default, so this one has to opt in.
  bool SupportsCanvasDraw() const override { return true; }
};

bool CountPaint(void* param) {
  // The delegate receives the control, and the control's tag points to the counter of the fixture.
  // The tag must be set before the first paint.
  ++*static_cast<int*>(static_cast<TestControl*>(param)->GetTag());
  return true;
}

// A 20 x 20 canvas with the control at 5, 5 - 15, 15.
class ControlPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    SetControlGdiHelpers(&gdi_);
    control_.SetManager(&manager_, nullptr, false);
    control_.Place({5, 5, 15, 15});
    control_.SetTag(&paints_);
    control_.OnPaint += MakeDelegate(&CountPaint);
  }
  // The helpers are a member of the fixture, so the global pointer must be dropped before they are
  // destroyed.
  void TearDown() override { SetControlGdiHelpers(nullptr); }

  void Paint(const RECT& dirty = {0, 0, 20, 20}) {
    // The canvas writes straight into pixels_, with four bytes per pixel and no gap between rows.
    // Each call draws over what the last one left.
    auto canvas = qvr::Canvas::MakeRasterDirect(
        {kSide, kSide, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, pixels_, kSide * 4);
    control_.Draw(ComptibleRenderContext(canvas, dirty, nullptr));
  }
  // BGRA bytes read as a little-endian 32-bit number give 0xAARRGGBB, so pixels compare directly
  // with the colour constants.
  uint32_t At(int x, int y) const { return pixels_[y * kSide + x]; }
  // Pixels of the control's box that are painted, as rows of '#' and '.'.
  std::string Map() const {
    std::string rows;
    for (int y = 5; y < 15; ++y) {
      for (int x = 5; x < 15; ++x) rows += At(x, y) != 0 ? '#' : '.';
      rows += '\n';
    }
    return rows;
  }
  qvr::Image::Ptr SolidImage(int w, int h, uint32_t argb) {
    // The colour goes unchanged into a premultiplied image. That is right for opaque colours; a
    // translucent one would have to be multiplied by its alpha first.
    std::vector<uint32_t> px(size_t(w) * h, argb);
    auto canvas = qvr::Canvas::MakeRasterDirect(
        {w, h, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, px.data(), size_t(w) * 4);
    return canvas->makeImageSnapshot();
  }

  static constexpr int kSide = 20;
  uint32_t pixels_[kSide * kSide] = {};
  RecordingGdi gdi_;
  testing::FakePaintManager manager_;
  TestControl control_;
  int paints_ = 0;
};

// With width 2 the stroke runs along 6,6,14,14, one pixel inside the control, and reaches one
// pixel to each side. It fills rows and columns 5, 6, 13 and 14 and stays clear of 4 and 15.
TEST_F(ControlPaint, UniformBorderStrokesTheRectangleInsetByHalfItsWidth) {
  control_.SetAttribute(u"bordercolor", u"#FFFF0000");
  control_.SetAttribute(u"bordersize", u"2");
  Paint();
  EXPECT_EQ(Map(),
            "##########\n"
            "##########\n"
            "##......##\n"
            "##......##\n"
            "##......##\n"
            "##......##\n"
            "##......##\n"
            "##......##\n"
            "##########\n"
            "##########\n");
  EXPECT_EQ(At(5, 5), kRed);
  EXPECT_EQ(At(4, 4), 0u);
  EXPECT_EQ(At(15, 15), 0u);
}

TEST_F(ControlPaint, PerSideWidthsDrawOnlyTheirLines) {
  control_.SetAttribute(u"bordercolor", u"#FFFF0000");
  // The order is left, top, right, bottom, so only the top gets a line, two rows high.
  control_.SetAttribute(u"bordersize", u"0,2,0,0");
  Paint();
  EXPECT_EQ(Map(),
            "##########\n"
            "##########\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n");
}

TEST_F(ControlPaint, FocusedControlUsesOnlyTheFocusBorderColour) {
  control_.SetAttribute(u"bordercolor", u"#FFFF0000");
  control_.SetAttribute(u"bordersize", u"1");
  control_.SetFocused(true);
  Paint();
  EXPECT_EQ(At(5, 5), 0u);  // no focus colour: no border at all
  control_.SetAttribute(u"focusbordercolor", u"#FF0000FF");
  Paint();
  // The focus colour takes the place of the normal one, but the width still comes from bordersize.
  EXPECT_EQ(At(5, 5), kBlue);
  EXPECT_EQ(At(14, 10), kBlue);
}

TEST_F(ControlPaint, FocusFrameOnlyInKeyboardFocusMode) {
  control_.SetFocused(true);
  // Focus alone is not enough: the frame also needs the manager to be in keyboard focus mode.
  Paint();
  EXPECT_EQ(At(5, 5), 0u);
  manager_.keyboard_focus = true;
  Paint();
  EXPECT_EQ(At(5, 5), kFocusFrameColor);
  EXPECT_EQ(At(14, 14), kFocusFrameColor);
  // The frame is one pixel wide, on the outermost pixels 5 and 14, so the next pixel inwards stays
  // empty.
  EXPECT_EQ(At(6, 6), 0u);
  control_.SetAttribute(u"paintfocusedrect", u"false");
  // Wiped by hand, since the frame painted before would otherwise still be there.
  std::fill(std::begin(pixels_), std::end(pixels_), 0u);
  Paint();
  EXPECT_EQ(At(5, 5), 0u);
}

TEST_F(ControlPaint, BackgroundColoursAndGradientStops) {
  control_.SetAttribute(u"bkcolor2", u"#FF0000FF");
  Paint();
  EXPECT_EQ(At(10, 10), 0u);  // a second colour alone paints nothing

  // With two colours the gradient runs from top to bottom, red at row 5 to blue at row 14. The
  // limits are loose on purpose of the comparison: they pin down the direction and the stops, not
  // the exact rounding.
  control_.SetAttribute(u"bkcolor", u"#FFFF0000");
  Paint();
  auto red = [&](int y) { return (At(10, y) >> 16) & 0xFF; };
  auto green = [&](int y) { return (At(10, y) >> 8) & 0xFF; };
  auto blue = [&](int y) { return At(10, y) & 0xFF; };
  EXPECT_GT(red(5), 200u);
  EXPECT_GT(blue(14), 200u);
  EXPECT_GT(red(7), blue(7));
  EXPECT_LT(red(12), blue(12));
  EXPECT_EQ(At(4, 10), 0u);

  // The third colour becomes the lower end and pushes the second to the middle, so the order down
  // the control is red, blue, green.
  control_.SetAttribute(u"bkcolor3", u"#FF00FF00");
  Paint();
  EXPECT_GT(red(5), 200u);
  EXPECT_GT(blue(10), 160u);  // the middle stop sits at the middle
  EXPECT_GT(green(14), 200u);
}

TEST_F(ControlPaint, RoundShapeClipKeepsTheCornersClear) {
  control_.SetAttribute(u"bkcolor", u"#FFFF0000");
  control_.SetAttribute(u"borderround", u"4,4");
  Paint();
  EXPECT_EQ(At(5, 5), 0u);
  EXPECT_EQ(At(14, 14), 0u);
  EXPECT_EQ(At(10, 10), kRed);
  // The middle of the top edge is painted, so the clip removes only the corners and does not
  // shrink the control.
  EXPECT_EQ(At(10, 5), kRed);

  std::fill(std::begin(pixels_), std::end(pixels_), 0u);
  // Circle mode resets the explicit radius to 0, so this clip has to come from the mode and not
  // from the 4,4 above.
  control_.SetAttribute(u"borderroundcircle", u"true");
  Paint();
  EXPECT_EQ(At(5, 5), 0u);
  EXPECT_EQ(At(14, 5), 0u);
  EXPECT_EQ(At(10, 10), kRed);
}

// The paint manager leaves out the background under a root that claims to hide it: where the
// claim is made, Draw turns every pixel of the rectangle opaque and of the control's colour.
TEST_F(ControlPaint, OpaqueOverOnlyWhereTheBackgroundColourHidesEveryPixel) {
  struct Case {
    std::vector<std::pair<const char16_t*, const char16_t*>> attributes;
    RECT rect;
    bool opaque;
  };
  // The claim holds for the whole control and for a part inside it. It fails if the rectangle
  // sticks out by a single pixel (left 4, or bottom 16), if either colour is missing its full
  // alpha or no colour is set, and if the corners are rounded.
  const Case cases[] = {
      {{{u"bkcolor", u"#FFFF0000"}}, {5, 5, 15, 15}, true},
      {{{u"bkcolor", u"#FFFF0000"}}, {7, 6, 12, 10}, true},
      {{{u"bkcolor", u"#FFFF0000"}}, {4, 5, 15, 15}, false},
      {{{u"bkcolor", u"#FFFF0000"}}, {5, 5, 15, 16}, false},
      {{{u"bkcolor", u"#80FF0000"}}, {5, 5, 15, 15}, false},
      {{}, {5, 5, 15, 15}, false},
      {{{u"bkcolor", u"#FFFF0000"}, {u"bkcolor2", u"#800000FF"}}, {5, 5, 15, 15}, false},
      {{{u"bkcolor", u"#FFFF0000"}, {u"borderround", u"4,4"}}, {5, 5, 15, 15}, false},
      {{{u"bkcolor", u"#FFFF0000"}, {u"borderroundcircle", u"true"}}, {5, 5, 15, 15}, false},
  };
  // Neither empty nor opaque, so a pixel that Draw skips or only blends over would not come out as
  // pure red.
  constexpr uint32_t kUnder = 0x80123456;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    TestControl control;
    control.SetManager(&manager_, nullptr, false);
    for (const auto& [name, value] : c.attributes) control.SetAttribute(name, value);
    control.Place({5, 5, 15, 15});
    EXPECT_EQ(control.PaintsOpaqueOver(c.rect), c.opaque) << "case " << i;
    // Without a claim nothing is promised about the pixels, so there is nothing to compare.
    if (!c.opaque) continue;
    std::fill(std::begin(pixels_), std::end(pixels_), kUnder);
    auto canvas = qvr::Canvas::MakeRasterDirect(
        {kSide, kSide, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, pixels_, kSide * 4);
    control.Draw(ComptibleRenderContext(canvas, c.rect, nullptr));
    for (LONG y = c.rect.top; y < c.rect.bottom; ++y) {
      for (LONG x = c.rect.left; x < c.rect.right; ++x) {
        ASSERT_EQ(At(x, y), kRed) << "case " << i << " at " << x << ", " << y;
      }
    }
  }
}

TEST_F(ControlPaint, PaintDelegatesRunOnceAndOnlyWhenThePaintRectMeetsTheControl) {
  // The control ends at 15, so this dirty rectangle misses it and the delegates stay unused for
  // the next paint.
  Paint({16, 16, 20, 20});
  EXPECT_EQ(paints_, 0);
  Paint();
  // The delegates ran in the paint before and are not called again, neither here nor on the device
  // context path below.
  Paint();
  EXPECT_EQ(paints_, 1);
  HDC dc = CreateCompatibleDC(nullptr);
  control_.DoPaint(dc, {0, 0, 20, 20});
  DeleteDC(dc);
  EXPECT_EQ(paints_, 1);
}

TEST_F(ControlPaint, ImagesComeFromTheManagerAndAMissingOneIsForgotten) {
  control_.SetAttribute(u"bkimage", u"missing.png");
  Paint();
  ASSERT_EQ(manager_.image_requests.size(), 1u);
  // The request carries the file name, the cache mode and the wanted size, here the 10 x 10 of the
  // control.
  EXPECT_EQ(manager_.image_requests[0], std::make_tuple(std::u16string(u"missing.png"), 1, 10, 10));
  EXPECT_TRUE(control_.GetBkImage().IsEmpty());
  // The name was cleared after the failure, so a second paint does not ask for the image again.
  Paint();
  EXPECT_EQ(manager_.image_requests.size(), 1u);

  // The 4 x 4 image is stretched over the whole control, which is why both 5, 5 and 14, 14 turn
  // red.
  manager_.images[u"red.png"] = {1.0f, SolidImage(4, 4, kRed)};
  control_.SetAttribute(u"bkimage", u"red.png");
  Paint();
  EXPECT_EQ(At(5, 5), kRed);
  EXPECT_EQ(At(14, 14), kRed);
  EXPECT_EQ(At(15, 15), 0u);
  EXPECT_EQ(Text(control_.GetBkImage()), u"red.png");

  // Destination inside the control, and the cache modes of corner and scale.
  ImageDescription dest;
  dest.file = u"red.png";
  // This destination is relative to the control and is 4 - 2 = 2 wide, so the request asks for a
  // width of 2 instead of 10.
  dest.dest = {2, 2, 4, 4};
  gdi_.parsed[u"dest"] = dest;
  ImageDescription nine = dest;
  nine.dest = {0, 0, 0, 0};
  // Corners that must not be stretched switch the request to cache mode 2; scale = false below
  // gives mode 3, and a plain image uses mode 1.
  nine.corner = {1, 0, 1, 0};
  gdi_.parsed[u"nine"] = nine;
  ImageDescription stored = dest;
  stored.scale = false;
  gdi_.parsed[u"stored"] = stored;
  std::fill(std::begin(pixels_), std::end(pixels_), 0u);
  manager_.image_requests.clear();
  for (const char16_t* d : {u"dest", u"nine", u"stored"}) {
    control_.SetAttribute(u"bkimage", d);
    Paint();
  }
  ASSERT_EQ(manager_.image_requests.size(), 3u);
  EXPECT_EQ(std::get<1>(manager_.image_requests[0]), 1);
  EXPECT_EQ(std::get<2>(manager_.image_requests[0]), 2);
  EXPECT_EQ(std::get<1>(manager_.image_requests[1]), 2);
  EXPECT_EQ(std::get<1>(manager_.image_requests[2]), 3);
}

TEST_F(ControlPaint, DeviceContextPathRunsTheSameOrderThroughTheGdiHelpers) {
  control_.SetAttribute(u"bkcolor", u"#FFFF0000");
  control_.SetAttribute(u"bkimage", u"ok.png");
  control_.SetAttribute(u"bordercolor", u"#FF0000FF");
  control_.SetAttribute(u"bordersize", u"0,2,0,3");
  control_.SetFocused(true);
  manager_.keyboard_focus = true;
  // No real device context is needed, because the drawing calls end up in the recording helpers.
  control_.DoPaint(nullptr, {0, 0, 8, 8});
  // The order is background colour, image, border, focus frame. The colour is cut to where
  // 5,5,15,15 meets the dirty 0,0,8,8, while the image gets the full rectangle. The left and right
  // sides have width 0 and draw no line. On this path the focused control uses its normal border
  // colour although no focus colour is set.
  const std::vector<std::string> expected = {
      "color 5,5,8,8 FFFF0000",  // opaque: only the dirty part
      "image 5,5,15,15 00000000",
      "line2 5,5,15,5 FF0000FF",  // the top line along y = top
      "line3 5,13,15,13 FF0000FF", "rect1 5,5,14,14 FF9B9B9B",
  };
  EXPECT_EQ(gdi_.calls, expected);

  gdi_.calls.clear();
  control_.SetAttribute(u"bkcolor", u"#80FF0000");
  control_.SetAttribute(u"bkcolor2", u"#80000000");
  control_.SetAttribute(u"bkcolor3", u"#80FFFFFF");
  control_.SetAttribute(u"bkimage", u"gone.png");
  control_.SetAttribute(u"borderround", u"2,2");
  control_.SetAttribute(u"bordersize", u"1");
  control_.DoPaint(nullptr, {0, 0, 20, 20});
  // The round clip comes first so that it covers the background and the image. Three colours are
  // drawn as two gradients that meet halfway, 5 + 10 / 2 = 10, and the second starts with the
  // middle colour. A uniform width with a radius draws one rounded outline instead of single
  // lines.
  const std::vector<std::string> rounded = {
      "clip 5,5,15,15 00000000",  "gradient8 5,5,15,10 80FF0000", "gradient8 5,10,15,15 80000000",
      "image 5,5,15,15 00000000", "round1 5,5,15,15 FF0000FF",    "rect1 5,5,14,14 FF9B9B9B",
  };
  EXPECT_EQ(gdi_.calls, rounded);
  EXPECT_TRUE(control_.GetBkImage().IsEmpty());

  // A leaf layer paints only on the paint-layer copy.
  gdi_.calls.clear();
  manager_.paint_layer = true;
  control_.SetAttribute(u"leaflayer", u"true");
  // Nothing at all is logged, not even a clip or the focus frame.
  control_.DoPaint(nullptr, {0, 0, 20, 20});
  EXPECT_TRUE(gdi_.calls.empty());
}

}  // namespace
}  // namespace UiLib
