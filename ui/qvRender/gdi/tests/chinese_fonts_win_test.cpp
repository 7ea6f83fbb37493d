// The Wine prefix maps the Chinese Windows families the layouts and dialogs name to the
// installed Chinese font: two different characters drawn in each family differ. Without the
// mapping, both come out as the same missing-glyph box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiLib/Core/base/ui_string.h"
#include "ui/qvRender/gdi/tests/gdi_surface.h"

namespace UiLib {
namespace {

using testing::Surface;

constexpr int kSide = 40;

// The character's pixels in the family at 32 pixels, black on white, unsmoothed.
std::vector<uint32_t> Draw(const char16_t* family, const char16_t* character) {
  Surface surface(kSide, kSide);
  HFONT font = CreateFontW(-32, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, family);
  HGDIOBJ old = SelectObject(surface.dc(), font);
  SetBkMode(surface.dc(), TRANSPARENT);
  SetTextColor(surface.dc(), RGB(0, 0, 0));
  RECT rect{0, 0, kSide, kSide};
  DrawTextW(surface.dc(), character, -1, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  SelectObject(surface.dc(), old);
  DeleteObject(font);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) pixels.push_back(surface.At(x, y) & 0xFFFFFF);
  }
  return pixels;
}

int Ink(const std::vector<uint32_t>& pixels) {
  int n = 0;
  for (uint32_t p : pixels) n += p != 0xFFFFFF;
  return n;
}

TEST(ChineseFonts, EachWindowsFamilyDrawsDistinctChineseGlyphs) {
  // The layouts' families, and the system font of dialogs through its font link.
  for (const char16_t* family : {u"宋体", u"SimSun", u"Microsoft YaHei", u"微软雅黑",
                                 u"Microsoft YaHei UI", u"MS Shell Dlg"}) {
    const std::string name = CUiString(family).ToUtf8();
    const std::vector<uint32_t> first = Draw(family, u"永");
    const std::vector<uint32_t> second = Draw(family, u"中");
    EXPECT_GT(Ink(first), 20) << name;
    EXPECT_GT(Ink(second), 20) << name;
    EXPECT_NE(first, second) << name << ": both characters drew the same pixels";
  }
}

}  // namespace
}  // namespace UiLib
