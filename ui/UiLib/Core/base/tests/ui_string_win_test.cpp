/*
 * Checks formatting and resource loading of CUiString against the Windows run time, and the
 * arithmetic of CUiRect. Within a test the same object is reused, so most checks depend on the
 * state the previous step left. The resource test also sets the paint manager's instance and
 * language, and needs matching string entries in the running module.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/base/ui_geometry.h"
#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {
namespace {

std::u16string Text(const CUiString& s) { return std::u16string(s.GetData()); }

TEST(CUiStringWin, FormatThroughTheWideRunTime) {
  CUiString s;
  EXPECT_EQ(s.Format(u"%d-%s", 42, u"ab"), 5);
  EXPECT_EQ(Text(s), u"42-ab");
  const std::u16string long_text(300, u'q');
  // 300 units plus the two brackets make 302, too long for the inline buffer, so the text must
  // move to the heap.
  EXPECT_EQ(s.Format(u"<%s>", long_text.c_str()), 302);
  EXPECT_FALSE(s.IsInline());
  EXPECT_EQ(Text(s), u"<" + long_text + u">");
}

TEST(CUiStringWin, SmallFormatKeepsAtMost63Units) {
  CUiString s;
  EXPECT_GT(s.SmallFormat(u"dest='%d,%d,%d,%d'", 1, 2, 3, 4), 0);
  EXPECT_EQ(Text(s), u"dest='1,2,3,4'");
  s.SmallFormat(u"%4d-%02d-%02d", 2026, 3, 4);
  EXPECT_EQ(Text(s), u"2026-03-04");
  const std::u16string long_text(100, u'z');
  // The return value is expected to be the full 100 units although the text keeps 63, so it cannot
  // serve as the stored length.
  EXPECT_EQ(s.SmallFormat(u"%s", long_text.c_str()), 100);
  EXPECT_EQ(Text(s), std::u16string(63, u'z'));
  // The format may be the string's own text.
  s = u"%d";
  s.SmallFormat(s.GetData(), 7);
  EXPECT_EQ(Text(s), u"7");
}

TEST(CUiStringWin, LoadStringPrefersTheResourceLanguage) {
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  CPaintManagerUI::SetResourceLanguageChinese();
  EXPECT_EQ(CPaintManagerUI::GetResourceLanguage(), 2052);
  CUiString s(u"unchanged");
  EXPECT_TRUE(s.LoadString(100));
  EXPECT_EQ(Text(s), u"中文 100");
  // The Chinese block exists but its entry is empty, or the block is missing: default lookup.
  EXPECT_TRUE(s.LoadString(101));
  EXPECT_EQ(Text(s), u"english 101");
  EXPECT_TRUE(s.LoadString(200));
  EXPECT_EQ(Text(s), u"english 200");
  // Id 300 is expected in no language; the text from id 200 must survive the failure.
  EXPECT_FALSE(s.LoadString(300));
  EXPECT_EQ(Text(s), u"english 200");
}

TEST(CUiRect, Operations) {
  CUiRect r(10, 20, 110, 70);
  EXPECT_EQ(r.GetWidth(), 100);
  EXPECT_EQ(r.GetHeight(), 50);
  // IsNull means four zero coordinates, not zero area.
  EXPECT_FALSE(CUiRect(5, 5, 5, 5).IsNull());
  EXPECT_TRUE(CUiRect().IsNull());
  // Both sides move inwards: 10+5, 20+10, 110-5 and 70-10 give (15, 30, 105, 60).
  r.Deflate(5, 10);
  EXPECT_TRUE(r.IsEqual(CUiRect(15, 30, 105, 60)));
  r.MoveToXY(0, 0);
  EXPECT_TRUE(r.IsEqual(CUiRect(0, 0, 90, 30)));
  r.Offset(10, 10);
  r.ResetOffset();
  EXPECT_TRUE(r.IsEqual(CUiRect(0, 0, 90, 30)));
  // Only the top lies outside the current rectangle, so it alone changes, from 0 to -5.
  r.Join(CUiRect(50, -5, 60, 10));
  EXPECT_TRUE(r.IsEqual(CUiRect(0, -5, 90, 30)));
  r.Intersect(CUiRect(100, 100, 200, 200));
  EXPECT_TRUE(r.IsNull());
  CUiRect s(0, 0, 10, 10);
  s.SetWidth(4);
  s.SetHeight(6);
  EXPECT_TRUE(s.IsEqual(CUiRect(0, 0, 4, 6)));
  // The platform's functions take the records directly.
  EXPECT_TRUE(OffsetRect(&s, 1, 1));
  EXPECT_EQ(s.left, 1);
  CUiPoint p(3, 4);
  EXPECT_TRUE(PtInRect(&s, p));
  CUiSize size(7, 8);
  EXPECT_EQ(static_cast<SIZE&>(size).cy, 8);
}

}  // namespace
}  // namespace UiLib
