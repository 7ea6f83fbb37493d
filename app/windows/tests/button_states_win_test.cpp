// Every push button of every companion window, at 96 and 144 DPI, in its three states: under
// the pointer it looks other than at rest, and pressed it looks other than both (a press that
// went back to the resting colour, or a button with no hover at all, fails). Each window's
// buttons are pictured side by side (normal, hover, pressed) in the test artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/windows/container_button.h"
#include "app/windows/tests/companion_window.h"
#include "app/windows/tests/window_picture.h"
#include "testing/pixel_probe.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/controls/button.h"

namespace pavoke::app {
namespace {

using UiLib::CControlUI;

struct Look {
  CompanionWindow window;
  int dpi;
};

std::string NameOf(const Look& look) {
  std::string skin = UiLib::CUiString(GetWindowSpec(look.window).skin_file).ToUtf8();
  return skin.substr(0, skin.find('.')) + "_" + std::to_string(look.dpi);
}

void PrintTo(const Look& look, std::ostream* os) { *os << NameOf(look); }

// The push buttons a user sees: plain buttons and the menu's entries, shown and enabled. The
// settings window's developer buttons, blank on purpose, draw nothing in any state.
void CollectButtons(CControlUI* control, std::vector<CControlUI*>* out) {
  if (control == nullptr || !control->IsVisible()) return;
  const std::u16string_view type = control->GetClass();
  const UiLib::CUiString& name = control->GetName();
  const bool blank = name == u"uin_btn" || name == u"report_btn" || name == u"dict_btn";
  if ((type == u"ButtonUI" || type == u"qvContainerButtonUI") && control->IsEnabled() && !blank) {
    out->push_back(control);
  }
  if (auto* box = dynamic_cast<UiLib::CContainerUI*>(control)) {
    for (int i = 0; i < box->GetCount(); ++i) CollectButtons(box->GetItemAt(i), out);
  }
}

// The button's pixels, row by row.
std::vector<uint32_t> PixelsOf(const testing::PixelView& view, const RECT& r) {
  std::vector<uint32_t> out;
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, view.height); ++y) {
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, view.width); ++x) {
      out.push_back(testing::PixelAt(view, x, y));
    }
  }
  return out;
}

// Pixels of two pictures of one button that differ by more than a faint step in any channel.
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int n = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    n += !testing::ColorsNear(a[i], b[i], 6);
  }
  return n;
}

class ButtonStatesTest : public ::testing::TestWithParam<Look> {};

TEST_P(ButtonStatesTest, EveryButtonLooksOtherUnderThePointerAndOtherAgainPressed) {
  const Look look = GetParam();
  windowstest::CompanionEngine engine(look.dpi);
  ASSERT_TRUE(engine.HasPackages());
  windowstest::CompanionWindow wnd(GetWindowSpec(look.window));
  ASSERT_NE(wnd.Open({16, 16}, nullptr, false), nullptr);
  // The about window's update and restart rows show only in their states: shown here, as
  // the window shows them.
  for (const char16_t* row : {u"update_btn_layout", u"reboot_layout"}) {
    if (CControlUI* c = wnd.Find(row)) c->SetVisible(true);
  }
  ASSERT_NE(windowstest::PaintedPixels(wnd).pixels, nullptr);
  std::vector<CControlUI*> buttons;
  CollectButtons(wnd.pm().GetRoot(), &buttons);
  ASSERT_FALSE(buttons.empty());

  struct Shot {
    RECT at;
    std::vector<uint32_t> states[3];
  };
  std::vector<Shot> shots;
  for (CControlUI* button : buttons) {
    const std::string name = button->GetName().ToUtf8() + " " + button->GetText().ToUtf8();
    SCOPED_TRACE(name);
    const RECT r = button->GetPos();
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const auto send = [&](int type, POINT at) {
      UiLib::UiEvent e{type};
      e.ptMouse = at;
      e.pSender = button;
      button->Event(e);
    };
    Shot shot{r, {}};
    shot.states[0] = PixelsOf(windowstest::PaintedPixels(wnd), r);
    send(UiLib::kEventMouseEnter, centre);
    shot.states[1] = PixelsOf(windowstest::PaintedPixels(wnd), r);
    send(UiLib::kEventButtonDown, centre);
    shot.states[2] = PixelsOf(windowstest::PaintedPixels(wnd), r);
    // Let go outside, so that nothing is clicked, and leave.
    send(UiLib::kEventButtonUp, {-100, -100});
    send(UiLib::kEventMouseLeave, {-100, -100});
    const int area = int(shot.states[0].size());
    // A tenth of the button or more changes: a fill, not the edge of a glyph.
    EXPECT_GT(Differing(shot.states[0], shot.states[1]), area / 10) << "no hover";
    EXPECT_GT(Differing(shot.states[0], shot.states[2]), area / 10) << "pressed looks at rest";
    EXPECT_GT(Differing(shot.states[1], shot.states[2]), area / 10) << "pressed looks hovered";
    shots.push_back(std::move(shot));
  }

  // The sheet: one row per button, its three states side by side on white.
  constexpr int kGap = 8;
  int width = 0;
  int height = kGap;
  for (const Shot& s : shots) {
    width = std::max<int>(width, 3 * (s.at.right - s.at.left) + 4 * kGap);
    height += s.at.bottom - s.at.top + kGap;
  }
  std::vector<uint32_t> sheet(size_t(width) * height, 0xFFFFFFFFu);
  int y = kGap;
  for (const Shot& s : shots) {
    const int w = s.at.right - s.at.left;
    const int h = s.at.bottom - s.at.top;
    for (int state = 0; state < 3; ++state) {
      const int x0 = kGap + state * (w + kGap);
      for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
          const size_t from = size_t(row) * w + col;
          if (from < s.states[state].size()) {
            sheet[size_t(y + row) * width + x0 + col] = s.states[state][from];
          }
        }
      }
    }
    y += h + kGap;
  }
  const auto file = std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" /
                    ("companion_" + NameOf(look) + "_button_states.png");
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(testing::WritePng({sheet.data(), width, height, size_t(width) * 4}, file)) << file;
}

std::vector<Look> AllLooks() {
  std::vector<Look> looks;
  for (const WindowSpec& spec : AllWindowSpecs()) {
    for (int dpi : {96, 144}) looks.push_back({spec.window, dpi});
  }
  return looks;
}

INSTANTIATE_TEST_SUITE_P(SevenWindows, ButtonStatesTest, ::testing::ValuesIn(AllLooks()),
                         [](const ::testing::TestParamInfo<Look>& info) {
                           return NameOf(info.param);
                         });

}  // namespace
}  // namespace pavoke::app
