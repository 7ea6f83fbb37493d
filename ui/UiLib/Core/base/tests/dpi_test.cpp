/*
 * Checks how lengths written for 96 DPI are scaled to the screen and back. Some tests use their
 * own CDPI object, while the parsing tests set the DPI on the shared CDPI::GetInstance() before
 * calling the ParseScaledValue functions, whose results follow it. That shared setting is not
 * restored afterwards, so a test that depends on it must set it first. Several tests give the two
 * axes different DPIs so that mixing them up changes the numbers.
 */
#include "ui/UiLib/Core/base/dpi.h"

#include <gtest/gtest.h>

namespace UiLib {
namespace {

struct Rect {
  int32_t left, top, right, bottom;
};
struct Size {
  int32_t cx, cy;
};

TEST(CDPI, SnapsReportedDpiDownToASupportedStep) {
  const struct {
    int32_t reported, snapped;
  } cases[] = {{72, 96},   {96, 96},   {110, 96},  {119, 96},  {120, 120}, {143, 120},
               {144, 144}, {168, 144}, {192, 192}, {216, 192}, {240, 240}, {288, 288},
               {300, 288}, {600, 288}, {0, 96},    {-5, 96}};
  // A value between two steps takes the lower one, such as 168 giving 144. Anything under 96,
  // including zero and negatives, gives 96, and anything over 288 gives 288.
  for (const auto& c : cases) EXPECT_EQ(CDPI::SnapDpi(c.reported), c.snapped) << c.reported;
  CDPI dpi;
  dpi.InitWithScreenDpi(168, 120);
  // The scale follows the horizontal DPI: 168 snaps to 144 and 144/96 is 1.5, while the vertical
  // 120 would give 1.25.
  EXPECT_FLOAT_EQ(dpi.GetScale(), 1.5f);
  EXPECT_EQ(dpi.ScaleX(10), 15);
  EXPECT_EQ(dpi.ScaleY(10), 13);  // 12.5 rounds away from zero
}

TEST(CDPI, ScalesLikeMulDiv) {
  EXPECT_EQ(CDPI::MulDiv(5, 120, 96), 6);  // 6.25
  EXPECT_EQ(CDPI::MulDiv(6, 96, 120), 5);  // 4.8
  // Halves round by magnitude, whichever operand carries the sign: -1200/96 is -12.5 and becomes
  // -13.
  EXPECT_EQ(CDPI::MulDiv(-10, 120, 96), -13);
  EXPECT_EQ(CDPI::MulDiv(10, -120, 96), -13);
  EXPECT_EQ(CDPI::MulDiv(10, 120, -96), -13);
  // A zero divisor and a result too large for 32 bits both return -1, which a caller cannot tell
  // from a real result of -1.
  EXPECT_EQ(CDPI::MulDiv(1, 2, 0), -1);
  EXPECT_EQ(CDPI::MulDiv(INT32_MAX, 2, 1), -1);
  CDPI dpi;
  dpi.InitWithScreenDpi(120, 144);
  EXPECT_EQ(dpi.UnscaleX(6), 5);
  EXPECT_EQ(dpi.UnscaleY(15), 10);
  Rect rc{1, 2, 101, 202};
  // The rectangle is scaled in place and also returned. Horizontally 101 * 120/96 is 126.25,
  // giving 126; vertically 202 * 144/96 is exactly 303.
  const Rect copy = dpi.ScaleRect(&rc);
  EXPECT_EQ(rc.left, 1);
  EXPECT_EQ(rc.right, 126);
  EXPECT_EQ(rc.top, 3);
  EXPECT_EQ(rc.bottom, 303);
  EXPECT_EQ(copy.right, 126);
  dpi.UnscaleRect(&rc);
  // 126 * 96/120 is 100.8, so rounding brings back the original 101.
  EXPECT_EQ(rc.right, 101);
  EXPECT_EQ(rc.bottom, 202);
  const Size s = dpi.ScaleSize(Size{96, 96});
  EXPECT_EQ(s.cx, 120);
  EXPECT_EQ(s.cy, 144);
}

TEST(ParseScaledValue, UnitsAtEachSupportedDpi) {
  struct Case {
    const char16_t* text;
    int default_unit;
    int32_t at96, at120, at144, at168;  // 168 snaps to 144
  } cases[] = {
      {u"12", kUnitDp, 12, 15, 18, 18},
      {u"12px", kUnitDp, 12, 12, 12, 12},
      {u"12dp", kUnitDp, 12, 15, 18, 18},
      {u"12", kUnitPx, 12, 12, 12, 12},
      {u"12dp", kUnitPx, 12, 15, 18, 18},
      {u"-7", kUnitDp, -7, -9, -11, -11},
      {u" 5", kUnitDp, 5, 6, 8, 8},
      {u"px", kUnitDp, 0, 0, 0, 0},
      {u"5", kUnitDp, 5, 6, 8, 8},
      {u"", kUnitDp, 0, 0, 0, 0},
      {u"abc", kUnitDp, 0, 0, 0, 0},
      {u"99999999999", kUnitPx, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
  };
  const int32_t dpis[] = {96, 120, 144, 168};
  for (int d = 0; d < 4; ++d) {
    CDPI::GetInstance()->InitWithScreenDpi(dpis[d], dpis[d]);
    for (const Case& c : cases) {
      const int32_t want[] = {c.at96, c.at120, c.at144, c.at168};
      EXPECT_EQ(ParseScaledValueX(c.text, nullptr, c.default_unit), want[d])
          << dpis[d] << " " << std::u16string(c.text).size();
      EXPECT_EQ(ParseScaledValueY(c.text, nullptr, c.default_unit), want[d]) << dpis[d];
    }
  }
}

TEST(ParseScaledValue, CommaListWithEndPointers) {
  CDPI::GetInstance()->InitWithScreenDpi(144, 120);
  const char16_t text[] = u"1,2dp,3px,4";
  const char16_t* p = text;
  int32_t got[4];
  for (int i = 0; i < 4; ++i) {
    // The same pointer is both the start and the end output, so each call continues where the last
    // one stopped. Parsing ends after the unit suffix, and the loop itself steps over the comma.
    got[i] = ParseScaledValueX(p, &p, kUnitDp);
    if (*p == u',') ++p;
  }
  EXPECT_EQ(got[0], 2);  // 1.5 rounds up
  EXPECT_EQ(got[1], 3);
  EXPECT_EQ(got[2], 3);
  EXPECT_EQ(got[3], 6);
  EXPECT_EQ(*p, u'\0');
  // The Y variant scales by the vertical DPI; no digits leave the pointer where it was.
  const char16_t* q = u"10dp,x";
  // The written dp wins over the px default: 10 * 120/96 is 12.5, which rounds to 13.
  EXPECT_EQ(ParseScaledValueY(q, &q, kUnitPx), 13);
  EXPECT_EQ(std::u16string(q), u",x");
  const char16_t* r = u"x";
  EXPECT_EQ(ParseScaledValueY(r, &r, kUnitDp), 0);
  EXPECT_EQ(*r, u'x');
}

}  // namespace
}  // namespace UiLib
