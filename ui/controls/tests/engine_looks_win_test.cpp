// What a settings-like window of the engine's standard controls looks like, built from an XML
// layout through the engine with its shipped package: plain and layered, light and dark, at
// 96 and 144 DPI. Each picture is compared with its reference under references/; run with
// PAVOKE_UPDATE_REFERENCES=1 to write the references anew from the pictures taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/pixel_probe.h"
#include "testing/reference_image.h"
#include "testing/screen_capture_win.h"
#include "ui/LumoComponents/src/reddot.h"
#include "ui/controls/label/label.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/UiLib/Core/window/window_impl_base.h"
#include "ui/controls/testing/shadow_test_support.h"

namespace UiLib {
namespace {

using pavoke::testing::PixelView;

// A caption bar with its buttons, then check boxes and radios, an edit, a rich edit, bold and
// regular text and red dots. "@theme@" is replaced by the window's theme.
constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="380,300" caption="0,0,0,36" @theme@>
  <VerticalLayout name="root" bkcolor="@color:BG_1">
    <HorizontalLayout height="36" inset="16,0,4,0">
      <Label text="设置 Settings" font="@font:msyh_14" textcolor="@color:Text_1"/>
      <Button name="minbtn" width="32" height="32" padding="0,2,0,2"
          normalimage="file='lumo\window\imgs\TopBar_Narrow_Btn.png'"
          hotimage="file='lumo\window\imgs\TopBar_Narrow_Btn_Hover.png'"/>
      <Button name="maxbtn" width="32" height="32" padding="0,2,0,2"
          normalimage="file='lumo\window\imgs\TopBar_Full_Btn.png'"/>
      <Button name="closebtn" width="32" height="32" padding="0,2,0,2"
          normalimage="file='lumo\window\imgs\TopBar_Close_Btn.png'"/>
    </HorizontalLayout>
    <VerticalLayout inset="16,8,16,8" childpadding="10">
      <HorizontalLayout height="16" childpadding="8">
        <CommonCheckBox name="check_on" width="90" text="开机启动" selected="true"/>
        <CommonCheckBox name="check_off" width="104" text="Auto update"/>
        <CommonPartCheckBox name="check_part" width="64" text="部分" selected="true"/>
        <CommonHookCheckBox name="check_hook" width="60" text="Hook" selected="true"/>
      </HorizontalLayout>
      <HorizontalLayout height="16" childpadding="12">
        <CommonRadioCheckBox name="radio_on" width="96" group="mode" text="简体" selected="true"/>
        <CommonRadioCheckBox name="radio_off" width="96" group="mode" text="繁體"/>
        <CheckBox name="plain_check" width="16" selected="true"
            normalimage="@image:common_checkbox_normal"
            selectedimage="file='lumo\Buttons\checkbox\checkbox_selected.png'"/>
        <Option name="plain_option" width="16" group="plain"
            normalimage="@image:common_radio_normal"
            selectedimage="file='lumo\Buttons\radio\radio_selected.png'"/>
      </HorizontalLayout>
      <Edit name="edit" height="28" bkcolor="@color:BG_3" textpadding="8,0,8,0" font="@font:msyh_12"
          textcolor="@color:Text_1" text="拼音输入 Pinyin"/>
      <RichEdit name="richedit" height="44" bkcolor="@color:BG_3" textpadding="8,4,8,4"
          multiline="true" font="@font:msyh_12" textcolor="@color:Text_1" text="候选词 candidates"/>
      <HorizontalLayout height="20" childpadding="12">
        <Label name="bold" width="110" text="粗体 Bold" font="@font:msyh_12_bold"
            textcolor="@color:Text_1"/>
        <Label name="regular" width="110" text="粗体 Bold" font="@font:msyh_12"
            textcolor="@color:Text_1"/>
      </HorizontalLayout>
      <HorizontalLayout height="24" childpadding="16">
        <Reddot name="dot" width="48" smalldot="true" dotvisible="true">
          <Label text="消息" font="@font:msyh_12" textcolor="@color:Text_1"/>
        </Reddot>
        <ReddotNumber name="count" width="48" number="8" dotvisible="true">
          <Label text="通知" font="@font:msyh_12" textcolor="@color:Text_1"/>
        </ReddotNumber>
        <ReddotNumber name="many" width="56" number="120" dotvisible="true">
          <Label text="更新" font="@font:msyh_12" textcolor="@color:Text_1"/>
        </ReddotNumber>
      </HorizontalLayout>
    </VerticalLayout>
  </VerticalLayout>
</Window>)";

std::string g_layout;

class LooksWnd : public WindowImplBase {
 public:
  explicit LooksWnd(bool layered) : layered_(layered) {}
  ~LooksWnd() override {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  const char16_t* GetWindowClassName() const override { return u"PavokeLooksTest"; }
  CUiString GetSkinFolder() override { return CUiString(); }
  CUiString GetSkinFile() override { return u"looks.xml"; }
  void InitWindow() override {
    if (layered_) GetPaintManager().SetLayered(true);
  }

 private:
  bool layered_;
};

struct Look {
  bool layered;
  bool dark;
  int dpi;
  std::string Name() const {
    return std::string(layered ? "layered" : "plain") + (dark ? "_dark_" : "_light_") +
           std::to_string(dpi);
  }
};

void PrintTo(const Look& look, std::ostream* os) { *os << look.Name(); }

class EngineLooks : public ::testing::TestWithParam<Look> {
 protected:
  void SetUp() override {
    const Look look = GetParam();
    CDPI::GetInstance()->InitWithScreenDpi(look.dpi, look.dpi);
    // As the program starts, with the package the build made as the engine's.
    engine_ = std::make_unique<testing::ShippedEngine>();
    ASSERT_TRUE(engine_->HasPackage());
    // The program's own theme (empty here) is the global one, over the engine's.
    app_theme_ = std::make_unique<Theme>();
    UseDefaultThemeAsGlobal(app_theme_.get());
    g_layout = kLayout;
    g_layout.replace(g_layout.find("@theme@"), 7, look.dark ? "theme=\"dark\"" : "");
    SetLayoutFileReader([](const CUiString& name, std::string* bytes) {
      if (name != u"looks.xml") return false;
      *bytes = g_layout;
      return true;
    });
    wnd_ = std::make_unique<LooksWnd>(look.layered);
    ASSERT_NE(wnd_->Create(nullptr, u"looks", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, 20, 130, 0, 0),
              nullptr);
    // Skinned windows open centred, under the pointer: moved away from it and from the other
    // tests' windows, so that nothing is hot.
    SetWindowPos(*wnd_, HWND_TOPMOST, 20, 130, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    PaintUntilSettled();
  }
  void TearDown() override {
    wnd_.reset();
    engine_.reset();
    app_theme_.reset();
  }

  // Pumps until the window has painted and nothing is left to paint.
  void PaintUntilSettled() {
    for (int round = 0; round < 200; ++round) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (pm().GetOffscreenPixels() != nullptr && !GetUpdateRect(*wnd_, nullptr, FALSE)) return;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    FAIL() << "the window never finished painting";
  }
  CPaintManagerUI& pm() { return wnd_->GetPaintManager(); }
  // The window's own pixels: a layered window's premultiplied ones as they are; a plain
  // window shows its colours opaque whatever alpha GDI left.
  PixelView View() {
    RECT client{};
    GetClientRect(*wnd_, &client);
    const auto* own = static_cast<const uint32_t*>(pm().GetOffscreenPixels());
    shot_.assign(own, own + size_t(client.right) * client.bottom);
    if (!GetParam().layered) {
      for (uint32_t& p : shot_) p |= 0xFF000000u;
    }
    return {shot_.data(), int(client.right), int(client.bottom), size_t(client.right) * 4};
  }
  RECT PosOf(const char16_t* name) {
    CControlUI* control = pm().FindControl(name);
    EXPECT_NE(control, nullptr) << CUiString(name).ToUtf8();
    return control != nullptr ? control->GetPos() : RECT{};
  }
  // Pixels of the rectangle that satisfy the test.
  template <typename Test>
  int Count(const RECT& r, Test test) {
    const PixelView view = View();
    int n = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, view.height); ++y) {
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, view.width); ++x) {
        n += test(pavoke::testing::PixelAt(view, x, y));
      }
    }
    return n;
  }
  std::filesystem::path Artefact() const {
    return std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" /
           ("looks_" + GetParam().Name() + ".png");
  }
  static std::filesystem::path Reference(const std::string& name) {
    return std::filesystem::path(PAVOKE_SOURCE_DIR) / "ui/controls/tests/references" /
           ("looks_" + name + ".png");
  }
  // The check box's box: its first 16 dp square.
  RECT BoxOf(const char16_t* name) {
    RECT r = PosOf(name);
    const int side = CDPI::GetInstance()->ScaleX(16);
    return {r.left, r.top, r.left + side, r.top + side};
  }

  std::unique_ptr<testing::ShippedEngine> engine_;
  std::unique_ptr<Theme> app_theme_;
  std::unique_ptr<LooksWnd> wnd_;
  std::vector<uint32_t> shot_;
};

bool Reddish(uint32_t p) {
  const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
  return r > 200 && g < 120 && b < 120;
}
bool Bluish(uint32_t p) {
  const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
  return b > 200 && r < 120 && g > 60 && g < 160;
}

TEST_P(EngineLooks, MatchesItsReference) {
  pavoke::testing::WritePng(View(), Artefact());
  // Text edges move a little with the font's version.
  EXPECT_TRUE(pavoke::testing::MatchesReference(View(), Reference(GetParam().Name()), 24, 0.005));
  RECT r{};
  GetWindowRect(*wnd_, &r);
  const pavoke::testing::ScreenCapture shot(r.left, r.top, r.right - r.left, r.bottom - r.top);
  shot.SaveArtefact("looks_" + GetParam().Name() + "_screen.png");
}

// Plain or layered, the window paints with the colours of the theme it asked for.
TEST_P(EngineLooks, TheSurfaceHasTheColourOfTheWindowsTheme) {
  const CUiString key(u"BG_1");
  const uint32_t light = GetGlobalTheme()->GetColor(key);
  const uint32_t dark = GetDarkTheme()->GetColor(key);
  ASSERT_NE(light, dark);
  const RECT root = PosOf(u"root");
  EXPECT_TRUE(pavoke::testing::PixelNear(View(), root.left + 2, root.bottom - 2,
                                         GetParam().dark ? dark : light, 2))
      << Artefact();
}

TEST_P(EngineLooks, CheckBoxesAndRadiosShowTheirBoxInEachState) {
  const auto file = Artefact();
  pavoke::testing::WritePng(View(), file);
  const int area = CDPI::GetInstance()->ScaleX(16) * CDPI::GetInstance()->ScaleY(16);
  // Selected boxes are filled with the brand colour; cleared ones are not, but still drawn.
  for (const char16_t* name : {u"check_on", u"check_part", u"radio_on", u"plain_check"}) {
    EXPECT_GT(Count(BoxOf(name), Bluish), area / 4) << CUiString(name).ToUtf8() << " " << file;
  }
  const uint32_t surface =
      pavoke::testing::PixelAt(View(), PosOf(u"root").left + 2, PosOf(u"root").bottom - 2);
  for (const char16_t* name : {u"check_off", u"radio_off", u"plain_option"}) {
    EXPECT_EQ(Count(BoxOf(name), Bluish), 0) << CUiString(name).ToUtf8() << " " << file;
    EXPECT_GT(
        Count(BoxOf(name), [&](uint32_t p) { return !pavoke::testing::ColorsNear(p, surface, 8); }),
        area / 8)
        << CUiString(name).ToUtf8() << " shows no box " << file;
  }
}

TEST_P(EngineLooks, EditsAreValidPremultipliedPixelsOfTheirColour) {
  const auto file = Artefact();
  pavoke::testing::WritePng(View(), file);
  // The field's colour of the window's theme, light or dark.
  const CUiString field_key(u"BG_3");
  const uint32_t field = (GetParam().dark ? GetDarkTheme() : GetGlobalTheme())->GetColor(field_key);
  ASSERT_NE(GetGlobalTheme()->GetColor(field_key), GetDarkTheme()->GetColor(field_key));
  for (const char16_t* name : {u"edit", u"richedit"}) {
    const RECT r = PosOf(name);
    SCOPED_TRACE(CUiString(name).ToUtf8());
    const int invalid = Count(r, [](uint32_t p) {
      const unsigned a = p >> 24;
      return (p >> 16 & 255) > a || (p >> 8 & 255) > a || (p & 255) > a;
    });
    EXPECT_EQ(invalid, 0) << file;
    EXPECT_TRUE(pavoke::testing::PixelNear(View(), r.left + 2, r.top + 2, field, 2)) << file;
    EXPECT_TRUE(pavoke::testing::PixelNear(View(), r.right - 3, r.bottom - 3, field, 2)) << file;
    // The text is ink that stands out of the field: dark on light, light on dark.
    EXPECT_GT(Count(r,
                    [&](uint32_t p) {
                      return (p >> 24) == 255 && !pavoke::testing::ColorsNear(p, field, 0x90);
                    }),
              20)
        << file;
  }
}

TEST_P(EngineLooks, BoldTextHasMoreInkThanRegular) {
  const auto ink = [&](const char16_t* name) {
    const uint32_t surface =
        pavoke::testing::PixelAt(View(), PosOf(name).right - 1, PosOf(name).top);
    return Count(PosOf(name),
                 [&](uint32_t p) { return !pavoke::testing::ColorsNear(p, surface, 40); });
  };
  const int regular = ink(u"regular");
  EXPECT_GT(regular, 20);
  EXPECT_GT(ink(u"bold"), regular * 115 / 100) << Artefact();
}

TEST_P(EngineLooks, RedDotsHaveTheirRedBackground) {
  pavoke::testing::WritePng(View(), Artefact());
  for (const char16_t* name : {u"dot", u"count", u"many"}) {
    EXPECT_GT(Count(PosOf(name), Reddish), 12) << CUiString(name).ToUtf8() << " " << Artefact();
  }
}

// A badge wider than it is high ("...") is the red pill between its round ends in every column
// (the art stretches there, with no stripe or seam), and the label beside a small dot has the
// row's height, not the dot's.
TEST_P(EngineLooks, AWideBadgeIsRedAllAlongAndTheLabelBesideADotIsWhole) {
  auto* many = static_cast<lumo::Reddot*>(pm().FindControl(u"many"));
  ASSERT_NE(many, nullptr);
  const RECT b = many->GetBadge()->GetPos();
  const int h = b.bottom - b.top;
  ASSERT_GT(b.right - b.left, h);
  const PixelView view = View();
  for (int x = b.left + h / 2; x < b.right - h / 2; ++x) {
    for (int y = b.top + 2; y < b.top + h / 4; ++y) {
      EXPECT_TRUE(Reddish(pavoke::testing::PixelAt(view, x, y)))
          << x << "," << y << " " << Artefact();
    }
  }
  auto* dot = static_cast<lumo::Reddot*>(pm().FindControl(u"dot"));
  ASSERT_NE(dot, nullptr);
  const RECT label = dot->GetItemAt(0)->GetPos();
  EXPECT_EQ(label.bottom - label.top, CDPI::GetInstance()->ScaleY(24));
}

// A window of the backdrop colour under the layered window, so that what lies behind is known.
class Backdrop {
 public:
  Backdrop(const RECT& r, COLORREF colour) : brush_(CreateSolidBrush(colour)) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = brush_;
    wc.lpszClassName = u"PavokeLooksBackdrop";
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, wc.lpszClassName, u"backdrop",
                            WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    UpdateWindow(hwnd_);
  }
  ~Backdrop() {
    DestroyWindow(hwnd_);
    DeleteObject(brush_);
  }

 private:
  HBRUSH brush_;
  HWND hwnd_ = nullptr;
};

// The screen composites a layered window's translucent pixels over what lies behind, as a
// compositing desktop does (scripts/with-wine.sh runs one on the tests' display): a shadow
// or a veil is never a black rectangle.
TEST(EngineLooksOnTheScreen, TranslucentLayeredPixelsBlendWithWhatLiesBehind) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  testing::ShippedEngine engine;
  // Away from the other tests that read the screen.
  constexpr int kLeft = 40, kTop = 900, kW = 120, kH = 80;
  constexpr uint32_t kBehind = 0xFF4090E0;
  g_layout = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="120,80"><VerticalLayout bkcolor="#80000000"/></Window>)";
  SetLayoutFileReader([](const CUiString& name, std::string* bytes) {
    if (name != u"looks.xml") return false;
    *bytes = g_layout;
    return true;
  });
  Backdrop backdrop({kLeft, kTop, kLeft + kW, kTop + kH}, RGB(0x40, 0x90, 0xE0));
  LooksWnd wnd(true);
  ASSERT_NE(wnd.Create(nullptr, u"veil", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, kLeft, kTop, 0, 0),
            nullptr);
  // Skinned windows open centred: over the backdrop with it.
  SetWindowPos(wnd, HWND_TOPMOST, kLeft, kTop, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  // The compositor shows the window once it has drawn it: wait for the blend, not a time.
  const uint32_t half = 0xFF204870;
  uint32_t centre = 0;
  for (int round = 0; round < 300; ++round) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    const pavoke::testing::ScreenCapture shot(kLeft, kTop, kW, kH);
    centre = shot.at(kW / 2, kH / 2);
    if (pavoke::testing::ColorsNear(centre, half, 6)) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  const pavoke::testing::ScreenCapture shot(kLeft, kTop, kW, kH);
  const auto file = shot.SaveArtefact("looks_translucent_layered_screen.png");
  EXPECT_TRUE(pavoke::testing::ColorsNear(centre, half, 6))
      << std::hex << centre << " is not half of " << kBehind << " " << file;
}

INSTANTIATE_TEST_SUITE_P(Windows, EngineLooks,
                         ::testing::Values(Look{false, false, 96}, Look{false, true, 96},
                                           Look{true, false, 96}, Look{true, true, 96},
                                           Look{false, false, 144}, Look{false, true, 144},
                                           Look{true, false, 144}, Look{true, true, 144}),
                         [](const auto& info) { return info.param.Name(); });

}  // namespace
}  // namespace UiLib
