#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "testing/screen_capture_win.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/testing/paint_manager_test_support.h"
#include "ui/controls/testing/control_test_support.h"
#include "ui/controls/text_view/text_view.h"
#include "testing/wait.h"

namespace UiLib {
namespace {

using testing::At;
using testing::FakePaintManager;
using testing::Key;

constexpr float kColumn = 20.0f * 1233 / 2048;  // DejaVu Sans Mono at 20 pixels
constexpr RECT kPos{10, 20, 410, 120};

class RecordingCopy : public TextCopyFeature {
 public:
  void OnCopy(std::u16string_view text) override { copied.emplace_back(text); }
  std::vector<std::u16string> copied;
};

// The modifier keys as GetKeyState reports them to this thread.
void HoldKeys(std::initializer_list<int> keys) {
  BYTE state[256] = {};
  for (int key : keys) state[key] = 0x80;
  SetKeyboardState(state);
}

class TextViewPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.SetManager(&manager_, nullptr, false);
    view_.SetAttribute(u"typeface", u"DejaVu Sans Mono");
    view_.SetAttribute(u"textsize", u"20px");
  }
  void Place(const char16_t* text) {
    view_.SetText(text);
    view_.SetPos(kPos);
    view_.ResolveBox();  // as the first paint does
  }
  // Window coordinates of the middle of column `column` of the first line.
  POINT Column(float column) const {
    return {kPos.left + static_cast<LONG>(column * kColumn), kPos.top + 12};
  }
  void Send(UiEvent e) { view_.DoEvent(e); }
  // Paints the view on a white surface the size of the window.
  std::vector<uint32_t> Paint() {
    std::vector<uint32_t> px(kWidth * kHeight, 0xFFFFFFFF);
    auto canvas = qvr::Canvas::MakeRasterDirect(
        {kWidth, kHeight, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, px.data(),
        kWidth * 4);
    view_.Draw(ComptibleRenderContext(canvas, {0, 0, kWidth, kHeight}, nullptr));
    return px;
  }
  // Pixels in the rectangle that the test accepts.
  template <typename Test>
  static int Count(const std::vector<uint32_t>& px, RECT r, Test test) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += test(px[y * kWidth + x]);
    }
    return n;
  }
  static bool Ink(uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; }

  static constexpr int kWidth = 420, kHeight = 130;
  // Before the view, whose construction scales by the screen's DPI.
  struct DpiReady {
    DpiReady() { CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
  } dpi_;
  FakePaintManager manager_;
  CTextViewUI view_;
};

TEST_F(TextViewPaint, LinksInTheirColourAndUnderlinedWhenHovered) {
  view_.SetAttribute(u"textcolor", u"FF000000");
  Place(u"see a.com now");
  ASSERT_EQ(view_.GetLinkSpots().size(), 1u);
  const RECT link = view_.GetLinkSpots()[0].region->getBounds();
  auto bluish = [](uint32_t p) {
    const int r = p >> 16 & 0xFF, b = p & 0xFF;
    return b < 0xF0 && b - r > 0x20;
  };
  auto grey = [](uint32_t p) {
    const int r = p >> 16 & 0xFF, b = p & 0xFF;
    return b < 0xC0 && std::abs(b - r) < 8;
  };
  std::vector<uint32_t> px = Paint();
  const RECT link_box{kPos.left + link.left, kPos.top + link.top, kPos.left + link.right,
                      kPos.top + link.bottom};
  const RECT see_box{kPos.left, kPos.top + link.top, kPos.left + static_cast<int>(3 * kColumn),
                     kPos.top + link.bottom};
  EXPECT_GT(Count(px, link_box, bluish), 10);
  EXPECT_EQ(Count(px, link_box, grey), 0);
  EXPECT_GT(Count(px, see_box, grey), 10);
  EXPECT_EQ(Count(px, see_box, bluish), 0);

  // Hovering shows an underline just below the baseline, inside the link only.
  std::vector<qvr::LineMetrics> lines;
  view_.paragraph_->getLineMetrics(lines);
  const int baseline = kPos.top + static_cast<int>(lines[0].baseline);
  const RECT under{link_box.left, baseline + 1, link_box.right, baseline + 4};
  const int before = Count(px, under, Ink);
  Send(At(kEventSetCursor, Column(5).x, Column(5).y));
  EXPECT_EQ(view_.GetHoverLink(), 0);
  EXPECT_FALSE(manager_.invalidated.empty());
  px = Paint();
  EXPECT_GT(Count(px, under, bluish), before + static_cast<int>(3 * kColumn));
  EXPECT_EQ(Count(px, {see_box.left, baseline + 1, see_box.right, baseline + 4}, Ink), 0);

  // The mouse leaving takes it away again.
  Send(At(kEventMouseLeave, 0, 0));
  EXPECT_EQ(view_.GetHoverLink(), -1);
  EXPECT_EQ(Count(Paint(), under, Ink), before);
}

TEST_F(TextViewPaint, LinkClickWithinTheTolerance) {
  Place(u"see a.com now");
  std::vector<std::u16string> handled;
  view_.SetLinkHandler(
      [&](const CTextViewUI*, int32_t, std::u16string_view text, std::u16string_view) {
        handled.emplace_back(text);
        return true;
      });
  const POINT on = Column(5.5f);
  Send(At(kEventButtonDown, on.x, on.y));
  Send(At(kEventButtonUp, on.x + 3, on.y));
  ASSERT_EQ(manager_.notifications.size(), 1u);
  EXPECT_EQ(std::get<1>(manager_.notifications[0]), u"link");
  EXPECT_EQ(std::get<2>(manager_.notifications[0]), static_cast<WPARAM>(kLinkUrl));
  EXPECT_EQ(handled, std::vector<std::u16string>{u"a.com"});

  // Moved 4 pixels: no click.
  Send(At(kEventButtonDown, on.x, on.y));
  Send(At(kEventButtonUp, on.x + 4, on.y));
  // A press outside any link and a release on one: no click either.
  const POINT off = Column(1.5f);
  Send(At(kEventButtonDown, off.x, off.y));
  Send(At(kEventButtonUp, on.x, on.y));
  EXPECT_EQ(manager_.notifications.size(), 1u);

  // With URL detection off the notification still goes, the handler is not called.
  view_.SetAttribute(u"detecturl", u"false");
  view_.SetAttribute(u"detecttag", u"true");
  Place(u"see #tag now");
  Send(At(kEventButtonDown, on.x, on.y));
  Send(At(kEventButtonUp, on.x, on.y));
  ASSERT_EQ(manager_.notifications.size(), 2u);
  EXPECT_EQ(std::get<2>(manager_.notifications[1]), static_cast<WPARAM>(kLinkTag));
  EXPECT_EQ(handled, (std::vector<std::u16string>{u"a.com", u"#tag"}));
}

TEST_F(TextViewPaint, DragSelectsAndShortDragsClear) {
  view_.SetAttribute(u"selectable", u"true");
  view_.SetAttribute(u"singleSelectable", u"true");
  ASSERT_TRUE(view_.HasSelectionController());
  Place(u"abcdefgh ijkl");
  const POINT start = Column(0.1f);
  Send(At(kEventButtonDown, start.x, start.y));
  Send(At(kEventMouseMove, start.x + 3, start.y));
  EXPECT_FALSE(view_.HasSelection());
  const POINT end = Column(4.0f);
  Send(At(kEventMouseMove, end.x, end.y));
  EXPECT_TRUE(view_.HasSelection());
  EXPECT_EQ(view_.SelectedText(), u"abcd");
  std::u16string text;
  EXPECT_TRUE(view_.GetSelectedText(&text));
  EXPECT_EQ(text, u"abcd");
  Send(At(kEventButtonUp, end.x, end.y));

  // The selection is painted white on blue.
  const std::vector<uint32_t> px = Paint();
  const RECT box{kPos.left + 1, kPos.top + 4, kPos.left + static_cast<int>(4 * kColumn) - 1,
                 kPos.top + 20};
  auto blue = [](uint32_t p) { return (p & 0xFFFFFF) == 0x3399FF; };
  EXPECT_GT(Count(px, box, blue), (box.right - box.left) * (box.bottom - box.top) / 2);
  EXPECT_GT(Count(px, box, [](uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; }), 5);

  // Back to a short drag: cleared.
  Send(At(kEventButtonDown, start.x, start.y));
  Send(At(kEventMouseMove, start.x + 3, start.y + 1));
  EXPECT_FALSE(view_.HasSelection());
  EXPECT_EQ(view_.SelectedText(), u"");

  // Turned off, no controller remains.
  view_.SetAttribute(u"singleSelectable", u"false");
  EXPECT_FALSE(view_.HasSelectionController());
}

TEST_F(TextViewPaint, CopyKeys) {
  RecordingCopy copy;
  TextCopyFeatureProvider::GetInstance()->SetFeature(&copy);
  view_.SetAttribute(u"selectable", u"true");
  view_.SetAttribute(u"singleSelectable", u"true");
  Place(u"copy me");
  HoldKeys({VK_CONTROL});
  Send(Key(u'A'));
  EXPECT_EQ(view_.SelectedText(), u"copy me");
  Send(Key(u'C'));
  Send(Key(VK_INSERT));
  HoldKeys({VK_CONTROL, VK_SHIFT});
  Send(Key(u'C'));
  HoldKeys({VK_CONTROL, VK_MENU});
  Send(Key(VK_INSERT));
  HoldKeys({});
  Send(Key(u'C'));
  TextCopyFeatureProvider::GetInstance()->SetFeature(nullptr);
  EXPECT_EQ(copy.copied, (std::vector<std::u16string>{u"copy me", u"copy me"}));

  // Losing the focus clears the selection.
  UiEvent kill{kEventKillFocus};
  Send(kill);
  EXPECT_FALSE(view_.HasSelection());
  // A right click outside the view selects everything, inside it does not.
  Send(At(kEventRButtonDown, kPos.left + 5, kPos.top + 5));
  EXPECT_FALSE(view_.HasSelection());
  Send(At(kEventRButtonDown, kPos.right, kPos.top + 5));
  EXPECT_TRUE(view_.HasSelection());
}

TEST_F(TextViewPaint, SelectionStopsAtTheLastShownGlyph) {
  view_.SetAttribute(u"selectable", u"true");
  view_.SetAttribute(u"autowrap", u"false");
  view_.SetAttribute(u"maxline", u"1");
  Place(u"abcdefghijklmnopqrstuvwxyz0123456789");
  ASSERT_TRUE(view_.IsCutOff());
  const int32_t shown = view_.GetVisibleEnd();
  ASSERT_GT(shown, 0);
  ASSERT_LT(shown, 36);
  view_.OnSelect({0, 0}, {0, 0}, true);
  EXPECT_EQ(view_.GetSelectionEnd(), static_cast<uint32_t>(shown));
  EXPECT_EQ(view_.SelectedText(), std::u16string(u"abcdefghijklmnopqrstuvwxyz0123456789", shown));
  // The ellipsis is drawn where the text stops.
  const std::vector<uint32_t> px = Paint();
  const int ex = kPos.left + static_cast<int>(view_.GetEllipsisOrigin().x);
  EXPECT_GT(Count(px, {ex, kPos.top, ex + static_cast<int>(3 * kColumn), kPos.top + 30}, Ink), 3);
  // Nothing of the hidden rest is painted after the ellipsis.
  EXPECT_EQ(
      Count(px, {ex + static_cast<int>(3 * kColumn) + 2, kPos.top, kPos.right, kPos.bottom}, Ink),
      0);

  // Without single selection a start above the text maps to 0 and an end below it to the end.
  view_.OnSelect({kPos.left + 30, kPos.top - 10}, {kPos.left + 30, kPos.top + 90}, false);
  EXPECT_EQ(view_.GetSelectionStart(), 0u);
  EXPECT_EQ(view_.GetSelectionEnd(), static_cast<uint32_t>(shown));
}

TEST_F(TextViewPaint, CursorOverLinksAndSelections) {
  view_.SetAttribute(u"selectable", u"true");
  Place(u"see a.com now");
  Send(At(kEventSetCursor, Column(5).x, Column(5).y));
  EXPECT_EQ(view_.GetHoverLink(), 0);
  view_.OnSelect({0, 0}, {0, 0}, true);
  ASSERT_TRUE(view_.HasSelection());
  Send(At(kEventMouseLeave, 0, 0));
  // With a selection shown the link is not hovered.
  Send(At(kEventSetCursor, Column(5).x, Column(5).y));
  EXPECT_EQ(view_.GetHoverLink(), -1);
}

TEST_F(TextViewPaint, TextBackgroundModes) {
  view_.SetBkColor(ThemeColorValue(0xFFFF0000u));
  view_.SetAttribute(u"textpadding", u"4px,4px,4px,4px");
  Place(u"ab");
  auto red = [](uint32_t p) { return (p & 0xFFFFFF) == 0xFF0000; };
  const int whole = Count(Paint(), kPos, red);
  EXPECT_GT(whole, 300 * 90);
  // "textround" with no radii adds no clip.
  view_.SetAttribute(u"backcolormode", u"textround");
  EXPECT_EQ(Count(Paint(), kPos, red), whole);
  // "text" fills only the text box and its paddings.
  view_.SetAttribute(u"backcolormode", u"text");
  const RECT box = view_.GetTextRect(true);
  const int text_only = Count(Paint(), kPos, red);
  EXPECT_LT(text_only, whole / 4);
  EXPECT_GT(text_only, (box.right - box.left) * (box.bottom - box.top) / 2);
}

// A text view in a window of its own, as the X server shows it: Chinese, Latin, Arabic and
// colour emoji (a face, a skin tone, a flag, a ZWJ family and a ZWJ flag) in the view's
// default families, kept as a PNG.
TEST(TextViewOnScreen, ScriptsAndColourEmoji) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  // Topmost and away from the other tests' windows and from the pointer.
  constexpr int kLeft = 40, kTop = 720, kW = 440, kH = 110;
  testing::HostWnd wnd;
  ASSERT_NE(
      wnd.Create(nullptr, u"scripts", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, kLeft, kTop, kW, kH),
      nullptr);
  auto* view = new CTextViewUI();
  view->SetBkColor(ThemeColorValue(0xFFFFFFFFu));
  view->SetAttribute(u"textsize", u"24px");
  view->SetAttribute(u"textcolor", u"FF000000");
  view->SetAttribute(u"textpadding", u"8px,8px,8px,8px");
  view->SetText(
      u"\u62FC\u97F3\u8F93\u5165 Pinyin input \u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 "
      u"\U0001F600\U0001F44D\U0001F3FD\U0001F1E8\U0001F1F3"
      u"\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F3F3\uFE0F\u200D\U0001F308");
  wnd.pm.AttachDialog(view);
  testing::PaintNow(wnd);
  GdiFlush();
  // Pixels far from grey (emoji) and dark ones (the black text).
  auto count = [](const pavoke::testing::ScreenCapture& shot, int* dark) {
    int coloured = 0;
    *dark = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const uint32_t p = shot.at(x, y);
        const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > 80;
        *dark += std::max({r, g, b}) < 0x60;
      }
    }
    return coloured;
  };
  // The X server shows the window's pixels a little after the blit.
  int dark = 0, coloured = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + pavoke::testing::Scaled(std::chrono::seconds(10));
  std::unique_ptr<pavoke::testing::ScreenCapture> shot;
  do {
    shot = std::make_unique<pavoke::testing::ScreenCapture>(kLeft, kTop, kW, kH);
    coloured = count(*shot, &dark);
  } while ((coloured < 400 || dark < 400) && std::chrono::steady_clock::now() < deadline);
  const auto file = shot->SaveArtefact("text_view_scripts.png");
  EXPECT_GT(coloured, 400) << file;
  EXPECT_GT(dark, 400) << file;
}

}  // namespace
}  // namespace UiLib
