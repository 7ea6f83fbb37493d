// The tooltip of a companion window's control in the engine's look, shown over the control it
// explains rather than under the pointer, where it covered the row below: the settings
// window's ⓘ button and its caption buttons, at 96 and 144 DPI, pictured on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/windows/tests/companion_window.h"
#include "app/windows/tests/window_picture.h"
#include "testing/screen_capture_win.h"
#include "testing/wait.h"

namespace pavoke::app {
namespace {

struct ToolTipSearch {
  HWND owner;
  HWND found;
};

BOOL CALLBACK FindShownToolTip(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<ToolTipSearch*>(param);
  char16_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  if (std::u16string(name) == u"tooltips_class32" && IsWindowVisible(hwnd) &&
      GetWindow(hwnd, GW_OWNER) == s->owner) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND ShownToolTipOf(HWND owner) {
  ToolTipSearch search{owner, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindShownToolTip, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct Case {
  const char16_t* control;
  int dpi;
  const char* name;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TooltipTest : public ::testing::TestWithParam<Case> {};

TEST_P(TooltipTest, ShowsDarkOverItsControlNotOverTheRowBelow) {
  const Case c = GetParam();
  windowstest::CompanionEngine engine(c.dpi);
  ASSERT_TRUE(engine.HasPackages());
  windowstest::CompanionWindow wnd(GetWindowSpec(CompanionWindow::kSetting));
  // Away from the pointer, which stands at the screen's centre.
  ASSERT_NE(wnd.Open({40, 120}), nullptr);
  ASSERT_NE(windowstest::PaintedPixels(wnd).pixels, nullptr);
  UiLib::CControlUI* control = wnd.Find(c.control);
  ASSERT_NE(control, nullptr);
  const RECT r = control->GetPos();
  PostMessageW(wnd.GetHWND(), WM_MOUSEHOVER, 0,
               MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  HWND tip = nullptr;
  ASSERT_TRUE(testing::WaitFor("the tooltip", std::chrono::seconds(10), [&] {
    windowstest::CompanionWindow::Pump();
    tip = ShownToolTipOf(wnd.GetHWND());
    return tip != nullptr;
  }));
  RECT shown{};
  GetWindowRect(tip, &shown);
  RECT at = r;
  MapWindowPoints(wnd.GetHWND(), nullptr, reinterpret_cast<POINT*>(&at), 2);
  // Above the control, centred on it, clear of everything below its top edge.
  EXPECT_LE(shown.bottom, at.top) << shown.top << " " << shown.bottom << " over " << at.top;
  EXPECT_LE(std::abs((shown.left + shown.right) / 2 - (at.left + at.right) / 2), 1);
  // Dark, its words light.
  const int inside_x = shown.left + 3;
  const int inside_y = (shown.top + shown.bottom) / 2;
  EXPECT_TRUE(
      testing::WaitForScreenColour("the tooltip's colour", inside_x, inside_y, 0xFF1F2329u, 2));
  const int margin = 24;
  testing::ScreenCapture(
      std::min(shown.left, at.left) - margin, shown.top - margin,
      std::max(shown.right, at.right) - std::min(shown.left, at.left) + 2 * margin,
      at.bottom - shown.top + 2 * margin)
      .SaveArtefact(std::string("companion_tooltip_") + c.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(Settings, TooltipTest,
                         ::testing::Values(Case{u"symbol_transfer_notice_btn", 96, "info_96"},
                                           Case{u"symbol_transfer_notice_btn", 144, "info_144"},
                                           Case{u"close_btn", 96, "close_96"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pavoke::app
