// The engine's shipped theme made the global theme of a window, as a program without a theme
// of its own may do: its lookups of keys it lacks end, and the window paints.
#include <gtest/gtest.h>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/controls/testing/packaged_skin_window.h"

namespace UiLib {
namespace {

constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="200,80">
  <VerticalLayout bkcolor="@color:BG_1">
    <Label name="known" text="主题 Theme" font="@font:msyh_12" textcolor="@color:Text_1"/>
    <Label name="unknown" text="缺少的键" textcolor="@color:NoSuchColour"/>
  </VerticalLayout>
</Window>)";

TEST(EngineThemeAsGlobal, AWindowPaintsAndLookupsOfMissingKeysEnd) {
  // Before any window: a paint manager made under a global theme with a default font scales
  // that font, and the scaler used before it is set up stops the thread in a message box.
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  // Declared first, so it outlives the engine that refers to it.
  Theme shipped;
  testing::PackagedSkinWindow packaged;
  ASSERT_TRUE(packaged.HasPackages());
  ASSERT_TRUE(shipped.Load(u"lumo\\theme\\default\\theme.xml"));
  // The engine default theme and the global theme are one object: it must not become its own
  // parent, or every missing key would be looked for forever.
  SetExtraTheme(&shipped);
  UseDefaultThemeAsGlobal(&shipped);
  EXPECT_EQ(shipped.GetParent(), nullptr);
  EXPECT_EQ(shipped.GetColor(u"NoSuchColour"), 0u);
  EXPECT_NE(shipped.GetColor(u"Text_1"), 0u);

  ASSERT_NE(packaged.Open(kLayout, {1000, 40}), nullptr);
  InvalidateRect(packaged.hwnd(), nullptr, FALSE);
  UpdateWindow(packaged.hwnd());
  testing::SkinWindow::Pump();
  EXPECT_NE(packaged.window().GetPaintManager().GetOffscreenPixels(), nullptr) << "painted";
}

}  // namespace
}  // namespace UiLib
