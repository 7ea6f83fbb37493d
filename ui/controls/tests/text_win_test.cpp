#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/testing/control_test_support.h"
#include "ui/controls/text.h"

namespace UiLib {
namespace {

using testing::At;
using testing::FakePaintManager;
using testing::OneFontHost;
using testing::Surface;

class TextControl : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    manager_.gdi_host = &host_;
    manager_.paint_dc = surface_.dc();
    text_.SetManager(&manager_, nullptr, false);
  }
  void Paint(const char16_t* content, bool html = true, RECT pos = {0, 0, 400, 60}) {
    text_.SetShowHtml(html);
    text_.SetText(content);
    text_.SetPos(pos);
    text_.DoPaint(surface_.dc(), pos);
  }
  // The notifications an event led to, and whether it went on to the label (which shows
  // focus, so a set-focus in keyboard mode marks it).
  int Links(WPARAM* index = nullptr) const {
    int n = 0;
    for (const auto& [sender, type, wparam] : manager_.notifications) {
      if (type == u"link") {
        ++n;
        if (index != nullptr) *index = wparam;
      }
    }
    return n;
  }
  static POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  void Send(int type, POINT at) {
    UiEvent e = At(type, at.x, at.y);
    text_.DoEvent(e);
  }

  FakePaintManager manager_;
  OneFontHost host_;
  Surface surface_{400, 60};
  CTextUI text_;
};

TEST_F(TextControl, AButtonUpInALinkSendsItsIndex) {
  Paint(u"<a one>one</a> and <a two>two</a> and <a three>three</a>");
  ASSERT_EQ(text_.GetLinkCount(), 3);
  EXPECT_EQ(text_.GetLinkTarget(1), u"two");
  struct Case {
    POINT at;
    int links;
    WPARAM index;
  } const cases[] = {
      {Centre(text_.GetLinkRect(1)), 1, 1},
      {Centre(text_.GetLinkRect(0)), 1, 0},
      // Between the first two links: nothing.
      {{(text_.GetLinkRect(0).right + text_.GetLinkRect(1).left) / 2,
        Centre(text_.GetLinkRect(0)).y},
       0,
       0},
  };
  for (const Case& c : cases) {
    manager_.notifications.clear();
    Send(kEventButtonUp, c.at);
    WPARAM index = 99;
    EXPECT_EQ(Links(&index), c.links) << c.at.x;
    if (c.links == 1) {
      EXPECT_EQ(index, c.index);
    }
  }
  // Pressing on a link repaints; the hot link follows the pointer and leaving clears it.
  manager_.invalidated.clear();
  Send(kEventButtonDown, Centre(text_.GetLinkRect(2)));
  EXPECT_EQ(manager_.invalidated.size(), 1u);
  Send(kEventMouseMove, Centre(text_.GetLinkRect(2)));
  EXPECT_EQ(text_.GetHotLink(), 2);
  Send(kEventMouseLeave, {0, 0});
  EXPECT_EQ(text_.GetHotLink(), -1);
}

TEST_F(TextControl, OnlyTheFirstEightLinksAreClickable) {
  std::u16string html;
  for (int i = 0; i < 9; ++i) html += u"<a l>L" + std::u16string(1, u'0' + i) + u"</a> ";
  Paint(html.c_str());
  ASSERT_EQ(text_.GetLinkCount(), CTextUI::kMaxLinks);
  const RECT eighth = text_.GetLinkRect(7);
  Send(kEventButtonUp, Centre(eighth));
  WPARAM index = 0;
  EXPECT_EQ(Links(&index), 1);
  EXPECT_EQ(index, 7u);
  // The ninth sits right of the eighth and is plain text here.
  manager_.notifications.clear();
  Send(kEventButtonUp, {eighth.right + 20, Centre(eighth).y});
  EXPECT_EQ(Links(), 0);
}

TEST_F(TextControl, FlagsMenuAndDisabledLinks) {
  EXPECT_EQ(text_.GetControlFlags(), 1u);
  Paint(u"see <a x>here</a>");
  EXPECT_EQ(text_.GetControlFlags(), 3u);
  // A right click never becomes "menu", even with the menu on.
  text_.SetContextMenuUsed(true);
  Send(kEventContextMenu, {1, 1});
  EXPECT_TRUE(manager_.notifications.empty());
  text_.SetEnabled(false);
  EXPECT_EQ(text_.GetControlFlags(), 1u);
  Send(kEventButtonUp, Centre(text_.GetLinkRect(0)));
  EXPECT_EQ(Links(), 0);
  text_.SetEnabled(true);
  // Emptied text paints no links; plain text never has any.
  Paint(u"");
  EXPECT_EQ(text_.GetLinkCount(), 0);
  EXPECT_EQ(text_.GetControlFlags(), 1u);
  Paint(u"see <a x>here</a>", /*html=*/false);
  EXPECT_EQ(text_.GetLinkCount(), 0);
  text_.SetKeyboardEnabled(false);
  EXPECT_EQ(text_.GetControlFlags(), 0u);
}

TEST_F(TextControl, WrapsItsTextOverLines) {
  EXPECT_EQ(std::u16string(text_.GetClass()), u"TextUI");
  EXPECT_EQ(text_.GetInterface(u"Text"), &text_);
  EXPECT_EQ(text_.GetInterface(u"Label"), &text_);
  EXPECT_EQ(text_.GetTextStyle(), uint32_t(DT_WORDBREAK | DT_EDITCONTROL));
  EXPECT_EQ(text_.GetTextPadding().left, 2);
  Surface s(80, 80);
  text_.SetAttribute(u"textcolor", u"#FF0000C0");
  text_.SetText(u"many words that wrap");
  text_.SetPos({0, 0, 80, 80});
  text_.DoPaint(s.dc(), {0, 0, 80, 80});
  const int line = host_.TextHeight();
  EXPECT_GT(s.Count(0x0000C0, {0, line, 80, 2 * line}), 10);
  EXPECT_EQ(s.Ink({0, 0, 2, 80}), 0);
}

TEST_F(TextControl, WrapContentEstimates) {
  const int line = host_.TextHeight();
  text_.SetText(u"many words that wrap over lines");
  text_.SetFixedWidth(kSizeWrapContent);
  text_.SetFixedHeight(kSizeWrapContent);
  struct Case {
    SIZE available;
    int min_cx, max_cx;
    int lines;
  } const cases[] = {
      // Wide: one line, as wide as the text.
      {{1000, 500}, 100, 400, 1},
      // Narrow: several lines inside the width.
      {{60, 500}, 1, 60, 3},
      // No room at all: the text is set at 100 dp and the width is cut to nothing, but the
      // lines are still counted and nothing divides by zero.
      {{0, 500}, 0, 0, 2},
      {{-5, 500}, 0, 0, 2},
  };
  for (const Case& c : cases) {
    const SIZE size = text_.EstimateWrappedSize(c.available);
    EXPECT_GE(size.cx, c.min_cx) << c.available.cx;
    EXPECT_LE(size.cx, c.max_cx) << c.available.cx;
    EXPECT_GE(size.cy, c.lines * line) << c.available.cx;
  }
  // The height is limited by the available height, a fixed height is kept.
  EXPECT_EQ(text_.EstimateWrappedSize({60, 20}).cy, 20);
  text_.SetFixedHeight(33);
  EXPECT_EQ(text_.EstimateSize({60, 500}).cy, 33);
  // The item estimate wraps within the available width and pads the result.
  CTextUI item;
  item.SetManager(&manager_, nullptr, false);
  item.SetText(u"many words that wrap over lines");
  const SIZE measured = item.EstimateItemSize({60, 500});
  EXPECT_GE(measured.cy, 3 * line);
  EXPECT_LE(measured.cx, 60);
}

}  // namespace
}  // namespace UiLib
