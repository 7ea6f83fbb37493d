// The tooltip of a companion window's control in the engine's look, placed where it covers no
// control: the settings window's ⓘ button, the fuzzy pinyin arrow and a caption button, at 96
// and 192 DPI, pictured on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/windows/tests/companion_window.h"
#include "app/windows/tests/window_picture.h"
#include "testing/screen_capture_win.h"
#include "testing/wait.h"
#include "ui/UiLib/Core/base/dpi.h"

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

// The shown controls of the window that are no containers: what a tip must not cover.
std::vector<RECT> ShownControls(HWND hwnd, UiLib::CControlUI* root) {
  std::vector<UiLib::CControlUI*> leaves;
  root->FindControl(
      [](UiLib::CControlUI* control, void* data) -> UiLib::CControlUI* {
        if (control->GetInterface(u"Container") == nullptr && control->IsShown()) {
          static_cast<std::vector<UiLib::CControlUI*>*>(data)->push_back(control);
        }
        return nullptr;
      },
      &leaves, UiLib::kFindVisible);
  std::vector<RECT> rects;
  for (UiLib::CControlUI* leaf : leaves) {
    RECT r = leaf->GetPos();
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    rects.push_back(r);
  }
  return rects;
}

enum class Where { kBelowThePointer, kInItsRow };

struct Case {
  const char16_t* control;
  int dpi;
  Where where;
  const char* name;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TooltipTest : public ::testing::TestWithParam<Case> {};

// Below the pointer, as the system's tips sit, where that covers no control; else beside its
// control in the control's own row. Never over a control of the window, its own included.
TEST_P(TooltipTest, ShowsDarkWhereItCoversNoControl) {
  const Case c = GetParam();
  windowstest::CompanionEngine engine(c.dpi);
  ASSERT_TRUE(engine.HasPackages());
  windowstest::CompanionWindow wnd(GetWindowSpec(CompanionWindow::kSetting));
  // Away from the pointer, which stands at the screen's centre.
  ASSERT_NE(wnd.Open({40, c.dpi > 96 ? 0 : 120}), nullptr);
  ASSERT_NE(windowstest::PaintedPixels(wnd).pixels, nullptr);
  UiLib::CControlUI* control = wnd.Find(c.control);
  ASSERT_NE(control, nullptr);
  const RECT r = control->GetPos();
  POINT pointer{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  PostMessageW(wnd.GetHWND(), WM_MOUSEHOVER, 0, MAKELPARAM(pointer.x, pointer.y));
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
  ClientToScreen(wnd.GetHWND(), &pointer);
  for (const RECT& other : ShownControls(wnd.GetHWND(), wnd.GetPaintManager().GetRoot())) {
    RECT overlap{};
    EXPECT_FALSE(IntersectRect(&overlap, &shown, &other))
        << "the tip " << shown.left << "," << shown.top << "-" << shown.right << "," << shown.bottom
        << " covers " << other.left << "," << other.top << "-" << other.right << ","
        << other.bottom;
  }
  if (c.where == Where::kBelowThePointer) {
    EXPECT_GT(shown.top, pointer.y);
    EXPECT_TRUE(shown.left == pointer.x || shown.right == pointer.x) << shown.left;
  } else {
    const int middle = (shown.top + shown.bottom) / 2;
    EXPECT_GE(middle, at.top);
    EXPECT_LE(middle, at.bottom);
  }
  // Near what it explains.
  EXPECT_LE(std::max({at.left - shown.right, shown.left - at.right, at.top - shown.bottom,
                      shown.top - at.bottom}),
            UiLib::CDPI::GetInstance()->ScaleY(24));
  // Dark, its words light.
  const int inside_x = shown.left + 3;
  const int inside_y = (shown.top + shown.bottom) / 2;
  EXPECT_TRUE(
      testing::WaitForScreenColour("the tooltip's colour", inside_x, inside_y, 0xFF1F2329u, 2));
  // The window's width and the rows above and below, with the tip.
  RECT frame{};
  GetWindowRect(wnd.GetHWND(), &frame);
  const int rows = 60 * c.dpi / 96;
  const int left = std::min(shown.left, frame.left);
  const int top = std::min(shown.top, at.top - rows);
  testing::ScreenCapture(left, top, std::max(shown.right, frame.right) - left,
                         std::max(shown.bottom, at.bottom + rows) - top)
      .SaveArtefact(std::string("companion_tooltip_") + c.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TooltipTest,
    ::testing::Values(Case{u"symbol_transfer_notice_btn", 96, Where::kBelowThePointer, "info_96"},
                      Case{u"symbol_transfer_notice_btn", 192, Where::kBelowThePointer, "info_192"},
                      Case{u"fuzzy_pinyin_switch_btn", 96, Where::kInItsRow, "fuzzy_96"},
                      Case{u"fuzzy_pinyin_switch_btn", 192, Where::kInItsRow, "fuzzy_192"},
                      Case{u"close_btn", 96, Where::kBelowThePointer, "close_96"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pavoke::app
