/*
 * Checks CImageButtonUI by worked numbers: where it puts its image and text, what it paints as the
 * mouse enters and presses, when it clicks, how large it asks to be and what it tells
 * accessibility. The fixture ties a fake manager to a memory DC and a font host of known metrics,
 * and Place readies a button on them. The tests then read the results from the button, from the
 * recorded GDI calls or from the manager's notifications. The expected coordinates rest on 96 DPI
 * and on 8-pixel characters in a 14-pixel line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/image_button.h"
#include "ui/controls/testing/control_test_support.h"

namespace UiLib {
namespace {

using testing::At;
using testing::FakePaintManager;
using testing::RecordingGdi;

// DejaVu Sans Mono in a 14-pixel cell, 8 pixels a character: a text-metric height of 14,
// so "Save!" is 40 x 14, as in the worked example of the layout.
class MonoHost : public testing::OneFontHost {
 public:
  MonoHost() : OneFontHost(14, 8, FIXED_PITCH, u"DejaVu Sans Mono") {}
  int Height() const { return TextHeight(); }
  // Measures on a DC of its own with the host's font selected. A failed measurement leaves the
  // size at zero, which SetUp's check then catches.
  int Width(const char16_t* text) const {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font());
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    // The old font goes back before the DC is deleted, as the host's font must not stay selected
    // in it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
  }
};

class ImageButton : public ::testing::Test {
 protected:
  void SetUp() override {
    // The DPI lives in one shared instance, so it is set again for each test.
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    dc_ = CreateCompatibleDC(nullptr);
    manager_.gdi_host = &host_;
    manager_.paint_dc = dc_;
    // With a substituted font the layout could be right and the numbers below still differ. A
    // fatal failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(host_.Height(), 14);
    ASSERT_EQ(host_.Width(u"Save!"), 40);
  }
  void TearDown() override { DeleteDC(dc_); }
  // LayoutImage comes last: it needs the manager's font to measure the text, the attributes for
  // the sizes and the rectangle to centre in.
  void Place(CImageButtonUI& button, const char16_t* attributes, RECT pos) {
    button.SetManager(&manager_, nullptr, false);
    button.ApplyAttributeList(attributes);
    button.SetPos(pos);
    button.LayoutImage();
  }

  HDC dc_ = nullptr;
  FakePaintManager manager_;
  MonoHost host_;
};

// Side by side, the widths and paddings add up and the rest of the room is halved. In the case
// with paddings and an inset the room is 100 x 30 from (5, 5) and the block is 16 + 4 + 2 + 40 + 2
// = 64, so the image starts at 5 + 18 = 23 and the text at 23 + 16 + 4 + 2 = 45. Stacked, the
// heights add up instead: 16 + 14 = 30 of 60 leaves 15 above.
TEST_F(ImageButton, ImageAndTextArePlacedAsOneCentredBlock) {
  struct Case {
    const char16_t* attributes;
    RECT pos;
    // In the 10-high case the image keeps its 16-pixel slot from 22 to 38 and is centred in it, at
    // 22 + 3 = 25. The text therefore stays at 38, with its top at (10 - 14) / 2 = -2.
    RECT image;
    // Only the corner is listed, since the text is 40 wide in every case.
    POINT text;
  } const cases[] = {
      // 16 x 16 image left of a 40 x 14 text in 100 x 30: the block is 56 wide.
      {u"imagewidth=\"16\" imageheight=\"16\" text=\"Save!\"",
       {0, 0, 100, 30},
       {22, 7, 38, 23},
       {38, 8}},
      // Moved with the control.
      {u"imagewidth=\"16\" imageheight=\"16\" text=\"Save!\"",
       {50, 20, 150, 50},
       {72, 27, 88, 43},
       {88, 28}},
      // Only 10 high: the image is shown 10 x 10.
      {u"imagewidth=\"16\" imageheight=\"16\" text=\"Save!\"",
       {0, 0, 100, 10},
       {25, 0, 35, 10},
       {38, -2}},
      {u"imagewidth=\"16\" imageheight=\"16\" imagepos=\"right\" text=\"Save!\"",
       {0, 0, 100, 30},
       {62, 7, 78, 23},
       {22, 8}},
      {u"imagewidth=\"16\" imageheight=\"16\" imagepos=\"top\" text=\"Save!\"",
       {0, 0, 100, 60},
       {42, 15, 58, 31},
       {30, 31}},
      {u"imagewidth=\"16\" imageheight=\"16\" imagepos=\"bottom\" text=\"Save!\"",
       {0, 0, 100, 60},
       {42, 29, 58, 45},
       {30, 15}},
      // Paddings and an inset.
      {u"imagewidth=\"16\" imageheight=\"16\" imagepadding=\"0,0,4,0\" textpadding=\"2,0,2,0\" "
       u"inset=\"5,5,5,5\" text=\"Save!\"",
       {0, 0, 110, 40},
       {23, 12, 39, 28},
       {45, 13}},
      // "Left" is not a position word: it stays on the left.
      {u"imagewidth=\"16\" imageheight=\"16\" imagepos=\"Left\" text=\"Save!\"",
       {0, 0, 100, 30},
       {22, 7, 38, 23},
       {38, 8}},
  };
  for (const Case& c : cases) {
    CImageButtonUI button;
    Place(button, c.attributes, c.pos);
    const RECT image = button.GetImageRect();
    const RECT text = button.GetTextRect();
    const std::string where =
        CUiString(c.attributes).ToUtf8() + " at " + std::to_string(c.pos.left);
    EXPECT_EQ(image.left, c.image.left) << where;
    EXPECT_EQ(image.top, c.image.top) << where;
    EXPECT_EQ(image.right, c.image.right) << where;
    EXPECT_EQ(image.bottom, c.image.bottom) << where;
    EXPECT_EQ(text.left, c.text.x) << where;
    EXPECT_EQ(text.top, c.text.y) << where;
    EXPECT_EQ(text.right - text.left, 40) << where;
  }
}

TEST_F(ImageButton, PlacedOnceUntilTheTextChanges) {
  CImageButtonUI button;
  Place(button, u"imagewidth=\"16\" imageheight=\"16\" text=\"Save!\"", {0, 0, 100, 30});
  EXPECT_EQ(button.GetImageRect().left, 22);
  // Moving keeps the offsets; a new text places both again.
  button.SetPos({10, 0, 110, 30});
  // The offset of 22 now counts from the control's new left of 10, which gives 32.
  button.LayoutImage();
  EXPECT_EQ(button.GetImageRect().left, 32);
  button.SetText(u"Go");  // 16 wide: the block is 32
  button.LayoutImage();
  // The image's offset is (100 - 32) / 2 = 34, and the text follows 16 pixels later at 50.
  EXPECT_EQ(button.GetImageRect().left, 10 + 34);
  EXPECT_EQ(button.GetTextRect().left, 10 + 50);
}

TEST_F(ImageButton, PaintsItsStateImageInTheImageRectangle) {
  RecordingGdi gdi;
  CImageButtonUI button;
  Place(button,
        u"imagewidth=\"16\" imageheight=\"16\" text=\"Save!\" normalimage=\"n.png\" "
        u"hotimage=\"h.png\" pushedimage=\"p.png\" foreimage=\"f.png\" bkcolor=\"#FF101010\" "
        u"hotbkcolor=\"#FF202020\" pushedbkcolor=\"#FF303030\"",
        {0, 0, 100, 30});
  // The first TakeCalls drops what earlier steps recorded, so the result holds one paint only.
  auto paint = [&] {
    gdi.TakeCalls();
    button.PaintBkColorGdi(dc_);
    button.PaintStatusImageGdi(dc_);
    return gdi.TakeCalls();
  };
  EXPECT_EQ(paint(), (std::vector<std::string>{"color:FF101010", "image:n.png", "image:f.png"}));
  UiEvent enter = At(kEventMouseEnter, 50, 15);
  button.DoEvent(enter);
  EXPECT_EQ(paint(), (std::vector<std::string>{"color:FF202020", "image:h.png", "image:f.png"}));
  // No leave event was sent, so the pushed look has to win over the hot one.
  UiEvent down = At(kEventButtonDown, 50, 15);
  button.DoEvent(down);
  EXPECT_EQ(paint(), (std::vector<std::string>{"color:FF303030", "image:p.png", "image:f.png"}));
  // Hidden, the image leaves its room to the text but draws nothing.
  button.SetAttribute(u"imagevisible", u"false");
  // The state image and the fore image both go, while the background colour is still painted.
  EXPECT_EQ(paint(), (std::vector<std::string>{"color:FF303030"}));
  EXPECT_EQ(button.GetTextRect().left, 38);
}

TEST_F(ImageButton, ClicksSizesAndNames) {
  CImageButtonUI button;
  Place(button, u"text=\"Save!\" click_force_notify=\"true\"", {0, 0, 100, 30});
  EXPECT_EQ(std::u16string(button.GetClass()), u"CImageButtonUI");
  EXPECT_EQ(button.GetInterface(u"ImageButton"), &button);
  EXPECT_EQ(button.GetInterface(u"Button"), &button);
  EXPECT_TRUE(button.Activate());
  ASSERT_EQ(manager_.notifications.size(), 1u);
  EXPECT_EQ(std::get<2>(manager_.notifications[0]), 0u);
  // Disabled, "click_force_notify" does not make it click.
  button.SetEnabled(false);
  EXPECT_FALSE(button.Activate());
  EXPECT_EQ(manager_.notifications.size(), 1u);
  button.SetEnabled(true);

  // The inset is stored but answered empty.
  button.SetInset({5, 5, 5, 5});
  EXPECT_EQ(button.GetInset().left, 0);
  EXPECT_EQ(button.GetStoredInset().right, 5);

  CImageButtonUI wrap;
  Place(wrap,
        u"imagewidth=\"16\" imageheight=\"16\" text=\"Save!\" width=\"wrap_content\" "
        u"height=\"wrap_content\"",
        {0, 0, 0, 0});
  // The 1 x 1 passed in does not limit the answer: the width is 16 + 40 = 56 and the height that
  // of the taller part, 16 against 14.
  const SIZE plain = wrap.EstimateSize({1, 1});
  EXPECT_EQ(plain.cx, 56);
  EXPECT_EQ(plain.cy, 16);
  // The inset adds 5 on each side, 56 + 10 = 66 and 16 + 10 = 26, although GetInset answers empty.
  wrap.SetAttribute(u"inset", u"5,5,5,5");
  EXPECT_EQ(wrap.EstimateSize({1, 1}).cx, 66);
  EXPECT_EQ(wrap.EstimateSize({1, 1}).cy, 26);
  // Stacked, the wider part sets the width, 40 + 10 = 50, and the heights add up to 16 + 14 + 10 =
  // 40.
  wrap.SetAttribute(u"imagepos", u"top");
  EXPECT_EQ(wrap.EstimateSize({1, 1}).cx, 50);
  EXPECT_EQ(wrap.EstimateSize({1, 1}).cy, 40);

  // Named by the tooltip, else the text; pressed while pushed.
  AxNodeData data;
  button.SetToolTip(u"Save the file");
  UiEvent down = At(kEventButtonDown, 50, 15);
  // No release follows, so the button is still pushed when the node is filled.
  button.DoEvent(down);
  button.GetAxNodeData(&data);
  CUiString name;
  ASSERT_TRUE(data.GetStringAttribute(kAxStrName, &name));
  EXPECT_EQ(name, u"Save the file");
  EXPECT_EQ(data.role, kAxRolePushButton);
  EXPECT_TRUE(data.HasState(kAxStatePressed));
}

}  // namespace
}  // namespace UiLib
