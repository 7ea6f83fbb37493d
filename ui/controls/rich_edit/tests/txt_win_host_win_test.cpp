/*
 * Checks the text host that stands between the rich edit control and Text Services: the formats,
 * limits, property bits, caret, extent and scroll range it reports, and the interfaces it answers
 * for. The tests make a control in a RichEditWindow, take its host and call the host's methods
 * directly, as Text Services would. Results are read from the host, the control, its manager or
 * the system's caret state. The caret and the scroll bar factory outlast a single window, so tests
 * that set them up clear them again. The last test covers a control that could not get a host.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/register_controls.h"
#include "ui/controls/rich_edit/tests/rich_edit_test_support.h"

namespace UiLib {
namespace {

using testing::OneFontHost;
using testing::RichEditWindow;
using testing::WeightFontHost;

// The rule is -height * 1440 / DPI, with 1440 twips to the inch: 13 * 1440 / 144 = 130. The sign
// is carried through, so a positive height of 12 gives -180.
TEST(TxtWinHost, FontHeightInTwipsDoesNotDependOnDpi) {
  struct Case {
    LONG lf_height;
    int dpi;
    LONG twips;
  } const cases[] = {
      {-12, 96, 180},   // 9 points at 96 DPI
      {-18, 144, 180},  // the same 9 points at 144 DPI
      {-14, 96, 210},  {-21, 144, 210}, {-13, 144, 130}, {12, 96, -180},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TwipsFromFontHeight(c.lf_height, c.dpi), c.twips) << c.lf_height << "@" << c.dpi;
  }
}

TEST(TxtWinHost, DefaultFormatsComeFromTheControlFont) {
  WeightFontHost fonts(FW_BOLD, -12);
  RichEditWindow w(&fonts);
  CRichEditUI* edit = w.Make({{u"textcolor", u"#FF102030"}});
  CTxtWinHost* host = edit->GetTextHost();
  ASSERT_NE(host, nullptr);
  // The height of 180 twips expected below holds only at this DPI: 12 * 1440 / 96.
  ASSERT_EQ(GetDeviceCaps(w.manager.paint_dc, LOGPIXELSY), 96);
  const CHARFORMAT2W& cf = host->GetCharFormat();
  EXPECT_EQ(cf.cbSize, 116u);
  EXPECT_EQ(cf.yHeight, 180);
  EXPECT_EQ(cf.dwMask, 0xF8000007u);
  // Masked to three effects, so this also proves that italic and underline are off.
  EXPECT_EQ(cf.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE), DWORD(CFE_BOLD));
  // The attribute is written as alpha, red, green, blue. A COLORREF has no alpha and keeps red in
  // its low byte, so the value is 0x302010.
  EXPECT_EQ(cf.crTextColor, RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(std::u16string(cf.szFaceName), u"DejaVu Sans");
  const PARAFORMAT2& pf = host->GetParaFormat();
  EXPECT_EQ(pf.cbSize, 188u);
  EXPECT_EQ(pf.dwMask, 0x8001003Fu);
  EXPECT_EQ(pf.cTabCount, 1);
  // 720 twips is half an inch.
  EXPECT_EQ(pf.rgxTabs[0], 720);
}

TEST(TxtWinHost, ApplyFontSetsEffectsFromTheNewFontOnly) {
  // Weight 600 is not bold when the host is made, but is when applied later (threshold 500).
  WeightFontHost semibold(600, -12);
  RichEditWindow w(&semibold);
  CTxtWinHost* host = w.Make()->GetTextHost();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->GetCharFormat().dwEffects & CFE_BOLD, 0u);
  WeightFontHost bold(FW_BOLD, -18);
  host->ApplyFont(bold.GetFontInfoByRef(ThemeFontValue())->font);
  EXPECT_EQ(host->GetCharFormat().dwEffects & CFE_BOLD, DWORD(CFE_BOLD));
  // 18 pixels at 96 DPI: 18 * 1440 / 96 = 270 twips.
  EXPECT_EQ(host->GetCharFormat().yHeight, 270);
  // Back to a regular font: the bold effect goes.
  WeightFontHost regular(FW_NORMAL, -12);
  host->ApplyFont(regular.GetFontInfoByRef(ThemeFontValue())->font);
  EXPECT_EQ(host->GetCharFormat().dwEffects & CFE_BOLD, 0u);
  // The same font the host was made with, which was not bold then. The two paths use different
  // thresholds, so the result depends on how the font arrives.
  host->ApplyFont(semibold.GetFontInfoByRef(ThemeFontValue())->font);
  EXPECT_EQ(host->GetCharFormat().dwEffects & CFE_BOLD, DWORD(CFE_BOLD));
}

TEST(TxtWinHost, LimitBelowOneIsTheDefault) {
  OneFontHost fonts;
  RichEditWindow w(&fonts);
  CTxtWinHost* host = w.Make()->GetTextHost();
  ASSERT_NE(host, nullptr);
  // Zero must not mean "no room", and -5 must not turn into a huge unsigned length; both give the
  // default.
  for (int n : {0, -5}) {
    host->ApplyLimitText(n);
    DWORD max = 0;
    host->TxGetMaxLength(&max);
    EXPECT_EQ(max, static_cast<DWORD>(CRichEditUI::kMaxTextUnits)) << n;
  }
  host->ApplyLimitText(3);
  DWORD max = 0;
  host->TxGetMaxLength(&max);
  EXPECT_EQ(max, 3u);
}

TEST(TxtWinHost, PropertyBitsFollowTheStyle) {
  struct Case {
    std::vector<std::pair<const char16_t*, const char16_t*>> attrs;
    DWORD bits;
    // Only the scrolling styles are reported here, not ES_MULTILINE. The numberonly row expects
    // ES_DISABLENOSCROLL because that rich edit style has the same value, 0x2000, as the number
    // style.
    DWORD scroll_bars;
  } const cases[] = {
      {{}, TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_HIDESELECTION | TXTBIT_WORDWRAP, 0},
      {{{u"rich", u"false"}, {u"multiline", u"false"}}, TXTBIT_HIDESELECTION | TXTBIT_WORDWRAP, 0},
      {{{u"readonly", u"true"}, {u"password", u"true"}},
       TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_READONLY | TXTBIT_USEPASSWORD |
           TXTBIT_HIDESELECTION | TXTBIT_WORDWRAP,
       0},
      // A horizontally scrolling text does not wrap.
      {{{u"autohscroll", u"true"}, {u"autovscroll", u"true"}},
       TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_HIDESELECTION,
       ES_AUTOHSCROLL | ES_AUTOVSCROLL},
      {{{u"numberonly", u"true"}},
       TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_HIDESELECTION | TXTBIT_WORDWRAP,
       ES_DISABLENOSCROLL},
  };
  OneFontHost fonts;
  for (const Case& c : cases) {
    RichEditWindow w(&fonts);
    CTxtWinHost* host = w.Make(c.attrs)->GetTextHost();
    ASSERT_NE(host, nullptr);
    DWORD bits = 0;
    host->TxGetPropertyBits(0xFFFFFFFF, &bits);
    EXPECT_EQ(bits, c.bits) << c.attrs.size();
    // Only the bits asked for may come back, so the multiline and rich text bits must be gone from
    // this answer.
    host->TxGetPropertyBits(TXTBIT_WORDWRAP, &bits);
    EXPECT_EQ(bits, c.bits & TXTBIT_WORDWRAP);
    DWORD scroll = 0;
    host->TxGetScrollBars(&scroll);
    EXPECT_EQ(scroll, c.scroll_bars);
  }
}

TEST(TxtWinHost, AnswersOnlyForItsOwnInterfaces) {
  OneFontHost fonts;
  RichEditWindow w(&fonts);
  CTxtWinHost* host = w.Make()->GetTextHost();
  ASSERT_NE(host, nullptr);
  // The ids are reached through pointers, so both are checked before they are dereferenced.
  ASSERT_NE(CTxtWinHost::TextHostIid(), nullptr);
  ASSERT_NE(CTxtWinHost::TextHost2Iid(), nullptr);
  void* out = nullptr;
  EXPECT_EQ(host->QueryInterface(*CTxtWinHost::TextHostIid(), &out), S_OK);
  EXPECT_EQ(out, static_cast<ITextHost*>(host));
  // Each successful query adds a reference. Giving it back keeps the count as it was and leaves
  // the host to its control.
  host->Release();
  EXPECT_EQ(host->QueryInterface(IID_IUnknown, &out), S_OK);
  host->Release();
  // Starts non-null, so the null below shows that the refusal clears it.
  out = host;
  EXPECT_EQ(host->QueryInterface(*CTxtWinHost::TextHost2Iid(), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The documented id is answered as well as the one the platform's library exports.
  EXPECT_EQ(host->QueryInterface(kIidTextHost, &out), S_OK);
  host->Release();
  EXPECT_EQ(kIidTextHost.Data1, 0xC5BDD8D0u);
  EXPECT_EQ(CTxtWinHost::TextServicesIid()->Data1, 0x8D33F740u);
}

TEST(TxtWinHost, SystemCaretOnlyWithoutACustomCaret) {
  OneFontHost fonts;
  for (bool custom : {false, true}) {
    RichEditWindow w(&fonts);
    CRichEditUI* edit = w.Make({{u"custompaintcaret", custom ? u"true" : u"false"}});
    CTxtWinHost* host = edit->GetTextHost();
    ASSERT_NE(host, nullptr);
    host->SetCaretClip({0, 0, 300, 180});
    // Width 2 and height 16. Placed at (10, 20), the caret ends at 20 + 16 = 36, the bottom
    // expected of the custom one.
    EXPECT_TRUE(host->TxCreateCaret(nullptr, 2, 16));
    EXPECT_TRUE(host->TxSetCaretPos(10, 20));
    EXPECT_TRUE(host->TxShowCaret(TRUE));
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the size is filled in first.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
    if (custom) {
      EXPECT_EQ(info.hwndCaret, nullptr);
      EXPECT_EQ(edit->GetCustomCaretRect().left, 10);
      EXPECT_EQ(edit->GetCustomCaretRect().bottom, 36);
      EXPECT_TRUE(edit->IsCustomCaretVisible());
      // The system knows nothing of a custom caret, so it runs on a timer of the control's own,
      // registered once with the manager.
      EXPECT_EQ(w.manager.timers.count({edit, CRichEditUI::kCaretTimerId}), 1u);
    } else {
      EXPECT_EQ(info.hwndCaret, w.window());
      EXPECT_EQ(info.rcCaret.left, 10);
      EXPECT_EQ(info.rcCaret.bottom - info.rcCaret.top, 16);
      // A message queue has one system caret. It goes here because the custom pass that follows
      // expects none.
      DestroyCaret();
    }
  }
}

TEST(TxtWinHost, CaretShrinksToItsClip) {
  OneFontHost fonts;
  RichEditWindow w(&fonts);
  CTxtWinHost* host = w.Make()->GetTextHost();
  ASSERT_NE(host, nullptr);
  host->SetCaretClip({0, 0, 100, 50});
  host->TxCreateCaret(nullptr, 2, 16);
  // From y = 40 a caret of 16 would reach 56, but the clip ends at 50, which leaves a height of
  // 10.
  host->TxSetCaretPos(10, 40);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
  EXPECT_EQ(info.rcCaret.bottom - info.rcCaret.top, 10);
  DestroyCaret();
}

TEST(TxtWinHost, TextRectGivesTheExtentInHimetric) {
  OneFontHost fonts;
  RichEditWindow w(&fonts);
  CTxtWinHost* host = w.Make()->GetTextHost();
  ASSERT_NE(host, nullptr);
  // 96 by 48 pixels, which at 96 DPI is 1 inch by half an inch. A HIMETRIC unit is 0.01 mm, so
  // that makes 2540 by 1270.
  host->SetTextRect({10, 20, 106, 68});
  EXPECT_EQ(host->GetExtent().cx, 2540);
  EXPECT_EQ(host->GetExtent().cy, 1270);
  RECT r{};
  // The client rectangle keeps its place in the window and is not moved to start at zero.
  host->TxGetClientRect(&r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 68);
}

TEST(TxtWinHost, ScrollRangeBeyondTheTextHeightShowsTheBar) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  // Must come before the control is made, so that its vscrollbar attribute can produce a bar.
  RegisterStandardControls();
  OneFontHost fonts;
  RichEditWindow w(&fonts);
  CRichEditUI* edit = w.Make({{u"vscrollbar", u"true"}});
  CTxtWinHost* host = edit->GetTextHost();
  ASSERT_NE(host, nullptr);
  CScrollBarBase* bar = edit->GetVerticalScrollBar();
  ASSERT_NE(bar, nullptr);
  // The text is 300 pixels high, and the bar's range is what the maximum has beyond that: 301
  // gives 1 and 450 gives 150. At 300 or less there is nothing to scroll and the bar hides.
  host->SetTextRect({0, 0, 300, 300});
  struct Case {
    int max;
    bool visible;
    int range;
  } const cases[] = {{300, false, 0}, {301, true, 1}, {450, true, 150}, {299, false, 150}};
  for (const Case& c : cases) {
    host->TxSetScrollRange(SB_VERT, 0, c.max, TRUE);
    EXPECT_EQ(bar->IsSelfVisible(), c.visible) << c.max;
    // A hidden bar's range is not compared, so the 150 in the last row is not checked.
    if (c.visible) {
      EXPECT_EQ(bar->GetScrollRange(), c.range) << c.max;
    }
  }
  // No horizontal bar: the request is ignored.
  EXPECT_TRUE(host->TxSetScrollRange(SB_HORZ, 0, 900, TRUE));
  EXPECT_EQ(edit->GetHorizontalScrollBar(), nullptr);
  host->TxShowScrollBar(SB_BOTH, FALSE);
  EXPECT_FALSE(bar->IsSelfVisible());
  host->TxEnableScrollBar(SB_VERT, ESB_ENABLE_BOTH);
  EXPECT_TRUE(bar->IsSelfVisible());
  // The control and its bar go while the factory is still set. The pointer is then cleared so the
  // window does not keep a deleted control.
  delete w.control;
  w.control = nullptr;
  // The factory is shared by the whole process, so it is taken out again for the tests that
  // follow.
  SetScrollBarFactory(nullptr);
}

// Run by its own CTest entry with the rich edit libraries disabled for the process.
TEST(TxtWinHostMissingLibrary, LeavesAnInertControlAndALogLine) {
  // A library already loaded cannot be disabled from here, so the test runs only in a process
  // started with this variable.
  if (std::getenv("PAVOKE_RICHEDIT_DISABLED") == nullptr) {
    GTEST_SKIP() << "needs WINEDLLOVERRIDES=riched20,msftedit=d";
  }
  // Static because the callback below captures nothing and can reach only variables of static
  // storage.
  static std::vector<std::string> lines;
  EngineLogSink::Get()->SetCallback(
      [](int level, const char*, int, const char*, const char* tag, const char* message) {
        lines.push_back(std::to_string(level) + " " + tag + " " + message);
      });
  OneFontHost fonts;
  RichEditWindow w(&fonts);
  CRichEditUI* edit = w.Make({});
  // Removed before the checks, so that only lines logged while the control was made are counted.
  EngineLogSink::Get()->SetCallback(nullptr);
  EXPECT_EQ(edit->GetTextHost(), nullptr);
  ASSERT_EQ(lines.size(), 1u);
  // The callback above joins level, tag and message, so this expects level 4 under the tag
  // "richedit".
  EXPECT_NE(lines[0].find("4 richedit no rich edit library loads"), std::string::npos) << lines[0];
  // Without a host the control itself must hold the text and give it back.
  edit->SetText(u"kept");
  EXPECT_EQ(std::u16string(edit->GetText().GetData()), u"kept");
  // S_FALSE tells the caller that no text host took the message.
  EXPECT_EQ(edit->SendTextMessage(WM_CHAR, 'a', 1, nullptr), S_FALSE);
  EXPECT_EQ(edit->GetLineCount(), 0);
  EXPECT_EQ(w.Notifications(u"textchanged"), 0);
  // The window is still there and works.
  EXPECT_TRUE(IsWindow(w.window()));
  EXPECT_TRUE(SetWindowTextW(w.window(), u"still here"));
}

}  // namespace
}  // namespace UiLib
