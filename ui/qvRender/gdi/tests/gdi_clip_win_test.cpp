/*
 * Checks how CGdiClip narrows a DC's clip and puts it back. Each test selects a clip inside a
 * nested block, paints or reads the clip box, and lets the closing brace run the destructor, so
 * the checks after the block see the restored state. The UseOldClipBegin and UseOldClipEnd pair
 * lifts the clip for a while and must be called in that order.
 */
#include <gtest/gtest.h>

#include "ui/qvRender/gdi/gdi_clip.h"
#include "ui/qvRender/gdi/tests/gdi_surface.h"

namespace UiLib {
namespace {

using testing::Surface;

// The rectangle is larger than the surfaces used here, so only the DC's clip decides which pixels
// change.
void FillAll(HDC dc, COLORREF colour) {
  RECT all = {0, 0, 1000, 1000};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

RECT ClipBox(HDC dc) {
  RECT box = {};
  GetClipBox(dc, &box);
  return box;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST(CGdiClip, NarrowsToTheRectangleAndRestoresTheClipBox) {
  Surface s(40, 30, 0);
  {
    CGdiClip clip;
    CGdiClip::GenerateClip(s.dc(), {5, 6, 15, 16}, clip);
    EXPECT_TRUE(SameRect(ClipBox(s.dc()), {5, 6, 15, 16}));
    FillAll(s.dc(), RGB(255, 0, 0));
    EXPECT_TRUE(s.UnchangedOutside({5, 6, 15, 16}, 0));
    // GDI writes no alpha, so the mask compares the colour alone. RGB(255, 0, 0) is stored as
    // 0xFF0000 in the 32-bit pixel.
    EXPECT_EQ(s.At(5, 6) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(s.At(14, 15) & 0xFFFFFF, 0xFF0000u);
  }
  // Without a clip region before, the former clip box becomes the clip region.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(s.dc(), region), 1);
  RECT box = {};
  GetRgnBox(region, &box);
  EXPECT_TRUE(SameRect(box, {0, 0, 40, 30}));
  DeleteObject(region);
}

TEST(CGdiClip, KeepsAnEarlierClipRegionAndEscapesOnRequest) {
  Surface s(40, 30, 0);
  HRGN earlier = CreateRectRgn(0, 0, 20, 30);
  SelectClipRgn(s.dc(), earlier);
  // SelectClipRgn copies the region, so the handle can be deleted at once.
  DeleteObject(earlier);
  {
    CGdiClip clip;
    CGdiClip::GenerateClip(s.dc(), {10, 0, 40, 10}, clip);
    // The new clip is intersected with the earlier one: 10..40 cut by 0..20 leaves 10..20 across.
    EXPECT_TRUE(SameRect(ClipBox(s.dc()), {10, 0, 20, 10}));
    CGdiClip::UseOldClipBegin(s.dc(), clip);
    EXPECT_TRUE(SameRect(ClipBox(s.dc()), {0, 0, 20, 30}));
    CGdiClip::UseOldClipEnd(s.dc(), clip);
    EXPECT_TRUE(SameRect(ClipBox(s.dc()), {10, 0, 20, 10}));
  }
  EXPECT_TRUE(SameRect(ClipBox(s.dc()), {0, 0, 20, 30}));
}

TEST(CGdiClip, RoundClipCutsTheCornersAndIsUndone) {
  Surface s(40, 40, 0);
  {
    CGdiClip clip;
    CGdiClip::GenerateRoundClip(s.dc(), {0, 0, 40, 40}, {0, 0, 39, 39}, 20, 20, clip);
    FillAll(s.dc(), RGB(0, 0, 255));
    EXPECT_EQ(s.At(0, 0), 0u);  // outside the rounded corner
    EXPECT_EQ(s.At(39, 39), 0u);
    EXPECT_EQ(s.At(20, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(s.At(20, 20) & 0xFFFFFF, 0x0000FFu);
    // Painting that escapes the rounded clip reaches the corner.
    CGdiClip::UseOldClipBegin(s.dc(), clip);
    SetPixel(s.dc(), 0, 0, RGB(0, 255, 0));
    CGdiClip::UseOldClipEnd(s.dc(), clip);
    // The rounded clip is back, so this pixel is dropped and the corner keeps its initial 0.
    SetPixel(s.dc(), 39, 39, RGB(0, 255, 0));
    EXPECT_EQ(s.At(0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(s.At(39, 39), 0u);
  }
  FillAll(s.dc(), RGB(255, 255, 255));
  EXPECT_EQ(s.At(39, 39) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(CGdiClip, AClipNeverGeneratedRestoresNothing) {
  Surface s(10, 10, 0);
  HRGN earlier = CreateRectRgn(0, 0, 5, 5);
  SelectClipRgn(s.dc(), earlier);
  DeleteObject(earlier);
  { CGdiClip clip; }
  // The destructor ran with no GenerateClip before it, so it must leave the 5 x 5 region selected.
  EXPECT_TRUE(SameRect(ClipBox(s.dc()), {0, 0, 5, 5}));
}

}  // namespace
}  // namespace UiLib
