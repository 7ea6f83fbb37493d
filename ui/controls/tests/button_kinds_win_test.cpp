// The engine's push button kinds (primary and secondary, default and big) on a card of the
// shipped package, light and dark: under the pointer and pressed each looks other than at
// rest and other than the step before, and never takes the card's own colour (a hover that
// turned the button into the card hid it). The kinds are pictured side by side (normal,
// hover, pressed) in the test artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/pixel_probe.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/controls/button.h"
#include "ui/controls/testing/packaged_skin_window.h"

namespace UiLib {
namespace {

constexpr const char16_t* kKinds[] = {u"primary", u"secondary", u"big_primary", u"big_secondary"};

std::string Layout(bool dark) {
  return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="200,216" )") +
         (dark ? "theme=\"dark\"" : "") + R"(>
  <VerticalLayout bkcolor="@color:BG_1" inset="16,16,16,16">
    <VerticalLayout name="card" bkcolor="@color:BG_3" inset="16,16,16,16" childpadding="8">
      <PrimaryButton name="primary" width="96" text="主按钮"/>
      <SecondaryButton name="secondary" width="96" text="次按钮"/>
      <PrimaryButton name="big_primary" width="132" sizetype="big" text="大号主按钮"/>
      <SecondaryButton name="big_secondary" width="132" sizetype="big" text="大号次按钮"/>
    </VerticalLayout>
  </VerticalLayout>
</Window>)";
}

class ButtonKinds : public ::testing::TestWithParam<bool> {};

TEST_P(ButtonKinds, EachKindStepsThroughItsStatesAndStaysApartFromItsCard) {
  const bool dark = GetParam();
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  // As the program starts: its own theme (empty here) global, over the engine's.
  Theme program_theme;
  testing::PackagedSkinWindow skin;
  ASSERT_TRUE(skin.HasPackages());
  UseDefaultThemeAsGlobal(&program_theme);
  struct Unglobal {
    ~Unglobal() { UseDefaultThemeAsGlobal(nullptr); }
  } unglobal;
  ASSERT_NE(skin.Open(Layout(dark), {900, 60}), nullptr);
  RECT client{};
  GetClientRect(skin.hwnd(), &client);
  const auto shot = [&](const std::string& what) {
    return skin.Shot(what, client.right, client.bottom);
  };
  const RECT card = skin.window().Find<CControlUI>(u"card")->GetPos();
  const uint32_t card_colour = shot("the card").at(card.left + 4, card.bottom - 4) | 0xFF000000u;

  struct Row {
    RECT at;
    std::vector<uint32_t> states[3];
  };
  std::vector<Row> rows;
  for (const char16_t* kind : kKinds) {
    SCOPED_TRACE(CUiString(kind).ToUtf8());
    auto* button = skin.window().Find<CButtonUI>(kind);
    ASSERT_NE(button, nullptr);
    const RECT r = button->GetPos();
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const auto send = [&](int type, POINT at) {
      UiEvent e{type};
      e.ptMouse = at;
      e.pSender = button;
      button->Event(e);
    };
    Row row{r, {}};
    const auto take = [&](int state, const char* what) {
      const pavoke::testing::ScreenCapture picture = shot(what);
      for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x)
          row.states[state].push_back(picture.at(x, y) | 0xFF000000u);
      }
      // Inside the corners, clear of the text: the button's own fill.
      return picture.at(r.left + 6, r.top + 6) | 0xFF000000u;
    };
    const uint32_t normal = take(0, "at rest");
    send(kEventMouseEnter, centre);
    const uint32_t hot = take(1, "under the pointer");
    send(kEventButtonDown, centre);
    const uint32_t pushed = take(2, "pressed");
    send(kEventButtonUp, {-100, -100});
    send(kEventMouseLeave, {-100, -100});
    EXPECT_FALSE(pavoke::testing::ColorsNear(normal, hot, 4)) << std::hex << normal << " " << hot;
    EXPECT_FALSE(pavoke::testing::ColorsNear(hot, pushed, 4)) << std::hex << hot << " " << pushed;
    for (uint32_t fill : {hot, pushed}) {
      EXPECT_FALSE(pavoke::testing::ColorsNear(fill, card_colour, 3))
          << std::hex << fill << " is the card's " << card_colour;
    }
    rows.push_back(std::move(row));
  }

  constexpr int kGap = 8;
  int width = 0;
  int height = kGap;
  for (const Row& row : rows) {
    width = std::max<int>(width, 3 * (row.at.right - row.at.left) + 4 * kGap);
    height += row.at.bottom - row.at.top + kGap;
  }
  std::vector<uint32_t> sheet(size_t(width) * height, card_colour);
  int y = kGap;
  for (const Row& row : rows) {
    const int w = row.at.right - row.at.left;
    const int h = row.at.bottom - row.at.top;
    for (int state = 0; state < 3; ++state) {
      for (int i = 0; i < w * h; ++i) {
        sheet[size_t(y + i / w) * width + kGap + state * (w + kGap) + i % w] = row.states[state][i];
      }
    }
    y += h + kGap;
  }
  const auto file = std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" /
                    (std::string("button_kinds_") + (dark ? "dark" : "light") + ".png");
  std::filesystem::create_directories(file.parent_path());
  EXPECT_TRUE(pavoke::testing::WritePng({sheet.data(), width, height, size_t(width) * 4}, file));
}

INSTANTIATE_TEST_SUITE_P(Themes, ButtonKinds, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "dark" : "light");
                         });

}  // namespace
}  // namespace UiLib
