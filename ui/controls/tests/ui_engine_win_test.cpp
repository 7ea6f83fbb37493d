// The engine as the program starts it (StartUiEngine) builds a skinned window from a layout
// that uses every built-in tag, with backgrounds, borders, images, a scroll bar and Chinese
// text, light and dark. The window's pixels are compared with the reference images in
// references/ (PAVOKE_UPDATE_REFERENCES=1 writes them anew) and kept under the artefacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/reference_image.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/control_tags.h"
#include "ui/UiLib/Core/resources/res_package_writer.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/UiLib/Core/window/window_impl_base.h"
#include "ui/controls/testing/shadow_test_support.h"
#include "ui/controls/ui_engine.h"

namespace UiLib {
namespace {

using pavoke::testing::PixelNear;
using pavoke::testing::PixelView;

// Must equal the size in the layout: the window is created with these, and its pixel buffer is
// read as exactly this many pixels.
constexpr int kWidth = 520, kHeight = 300;
// Away from the other tests' windows (at the origin, (900, 700), x 1120) and the pointer;
// what is compared is the window's own picture, so a window over it changes nothing.
constexpr int kLeft = 300, kTop = 640;

// Every tag of the built-in table, each at least once. The text view and the rich edit take
// their text colour once, when the attribute is set, so they get one that reads on both.
constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="520,300">
  <Font name="微软雅黑" size="14" default="true"/>
  <Image name="swatch.png"/>
  <VerticalLayout name="root" bkcolor="@color:bk" inset="8,8,8,8" childpadding="6">
    <HorizontalLayout height="32" childpadding="6">
      <Label name="label" text="标签 Label" width="110" bkcolor="#FFFF0000" textcolor="#FFFFFFFF"
             bordersize="1" bordercolor="#FF800000" align="center"/>
      <Button name="button" text="按钮" width="80" bkcolor="@color:panel" textcolor="@color:text"
              bordersize="1" bordercolor="@color:line" align="center"/>
      <Option name="option" text="选项" width="70" group="g" selected="true"
              textcolor="@color:text" selectedbkcolor="@color:accent"/>
      <CheckBox name="check" text="勾选" width="70" textcolor="@color:text"
                bordersize="1" bordercolor="@color:line"/>
      <Edit name="edit" text="编辑框 Edit" width="120" bkcolor="@color:panel" bordersize="1"
            bordercolor="@color:line" textcolor="@color:text"/>
    </HorizontalLayout>
    <HorizontalLayout height="100" childpadding="6">
      <TabLayout name="tab" width="50" selectedid="1" bordersize="1" bordercolor="@color:line">
        <Control bkcolor="#FF00FF00"/>
        <Control bkcolor="#FF3060F0"/>
      </TabLayout>
      <TileLayout name="tile" width="80" columns="2" itemsize="36,36">
        <Control width="30" height="30" bkcolor="#FFE0A000"/>
        <Control width="30" height="30" bkcolor="#FF00A0E0"/>
        <Control width="30" height="30" bkcolor="#FFA000E0"/>
        <Control width="30" height="30" bkcolor="#FF00C060"/>
      </TileLayout>
      <RelativeLayout name="relative" width="60" bkcolor="@color:panel">
        <Control width="24" height="24" layout_gravity="right|bottom" bkcolor="#FFAA00AA"/>
      </RelativeLayout>
      <ChildLayout name="child" width="60" xmlfile="child.xml"/>
      <Container name="framed" width="60" bordersize="2" bordercolor="#FF008080" inset="4,4,4,4">
        <Control name="picture" bkimage="swatch.png"/>
      </Container>
      <VerticalLayout name="scroller" width="120" vscrollbar="true" bkcolor="@color:panel">
        <Label text="第一行" height="30" textcolor="@color:text"/>
        <Label text="第二行" height="30" textcolor="@color:text"/>
        <Label text="第三行" height="30" textcolor="@color:text"/>
        <Label text="第四行" height="30" textcolor="@color:text"/>
        <Label text="第五行" height="30" textcolor="@color:text"/>
      </VerticalLayout>
    </HorizontalLayout>
    <HorizontalLayout height="60" childpadding="6">
      <TextView name="textview" text="文本 TextView" width="130" textcolor="#FF3080FF"/>
      <RichEdit name="richedit" text="富文本 RichEdit" width="150" bkcolor="@color:panel"
                textcolor="#FF3080FF"/>
      <ScrollBar name="bar" width="120" height="16" hor="true" range="100" value="30"/>
    </HorizontalLayout>
    <HorizontalLayout height="40" childpadding="8">
      <Reddot name="dot" width="30" height="30" bkcolor="@color:panel"/>
      <ReddotNumber name="number" width="40" height="30" number="8" bkcolor="@color:panel"/>
      <CircleProgress name="circle" width="36" height="36" percent="60"/>
      <PictureArcProgress name="arc" width="36" height="36" percent="40"/>
      <PictureArcLoading name="loading" width="36" height="36"/>
      <FragmentContainer name="fragments" width="40" bkcolor="#FF808080"/>
      <FragmentPager name="pager" width="40" bkcolor="#FF404040"/>
      <Container name="plain" width="40" bkcolor="@color:accent"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// Stored in the package as child.xml, the name that the ChildLayout tag asks for.
constexpr char kChild[] = R"(<Window><VerticalLayout bkcolor="#FFF0C000">
  <Control height="20" bkcolor="#FF202020"/></VerticalLayout></Window>)";

// The layout refers to these five ids through @color. Both themes must define the same ids, or a
// colour would resolve in one run and not in the other.
constexpr char kLightTheme[] = R"(<Theme>
  <Color id="bk" color="#FFF4F6FA"/><Color id="panel" color="#FFFFFFFF"/>
  <Color id="text" color="#FF202020"/><Color id="line" color="#FFB0B8C8"/>
  <Color id="accent" color="#FF3080FF"/></Theme>)";
// SetUp loads only the light theme by hand; the colours here come in when the window is switched
// with SetDarkTheme.
constexpr char kDarkTheme[] = R"(<Theme>
  <Color id="bk" color="#FF1E1F22"/><Color id="panel" color="#FF2B2D31"/>
  <Color id="text" color="#FFE8E8E8"/><Color id="line" color="#FF50545C"/>
  <Color id="accent" color="#FF5090FF"/></Theme>)";

// The least a skinned window needs: a class name and the layout's name, which must match the one
// SetUp puts into the package.
class TagsWindow : public WindowImplBase {
 public:
  const char16_t* GetWindowClassName() const override { return u"UiEngineTagsTest"; }
  CUiString GetSkinFolder() override { return CUiString(); }
  CUiString GetSkinFile() override { return CUiString(u"engine_tags.xml"); }
};

// Takes the place of the real message box, which would wait for someone to press a button and hold
// up the run. The text becomes a test failure, and IDOK lets the caller go on as if the box had
// been confirmed.
int FailOnMessageBox(HWND, const char16_t* text, const char16_t*, UINT) {
  ADD_FAILURE() << "message box: " << CUiString(text).ToUtf8();
  return IDOK;
}

// The literals arrive as strings, so the closing zero is not among the bytes; the Chinese text
// passes through as the UTF-8 it is.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A 16x16 picture: blue left half, yellow right half.
std::vector<uint8_t> Swatch() {
  // Filled row by row from the top, every pixel opaque.
  std::vector<testing::Rgba> pixels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      pixels.push_back(x < 8 ? testing::Rgba{0, 0, 255, 255} : testing::Rgba{255, 255, 0, 255});
    }
  }
  return testing::MakePng(16, 16, pixels);
}

// Gives each test a freshly started engine that reads its files from a package built in memory.
class UiEngineTest : public ::testing::Test {
 protected:
  // The order matters: the package is finished before the loader opens it, the engine starts with
  // that loader, and only then can the theme be read out of the package.
  void SetUp() override {
    zp::PackageWriter writer;
    // The names are the ones used later by the window, the ChildLayout tag, the image tags and the
    // theme paths, so a rename has to be made in both places.
    ASSERT_TRUE(writer.AddFile(u"engine_tags.xml", Bytes(kLayout), false));
    ASSERT_TRUE(writer.AddFile(u"child.xml", Bytes(kChild), false));
    ASSERT_TRUE(writer.AddFile(u"swatch.png", Swatch(), false));
    ASSERT_TRUE(writer.AddFile(u"Theme\\default\\theme_default.xml", Bytes(kLightTheme), false));
    ASSERT_TRUE(writer.AddFile(u"Theme\\dark\\theme_dark.xml", Bytes(kDarkTheme), false));
    package_ = writer.Finish();
    // The loader is given a pointer into package_, so the vector must not be changed or destroyed
    // while the loader is in use.
    loader_ = std::make_unique<ResLoaderTKZ>(package_.data(), package_.size());
    // The engine gets a plain pointer and the fixture stays the owner of the loader.
    ASSERT_NE(StartUiEngine(GetModuleHandleW(nullptr), loader_.get()), nullptr);
    // Set after the start, so that it holds whatever dpi the engine may have picked. At 96 the
    // layout's sizes are pixels, as the reference images need.
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    ASSERT_TRUE(theme_.Load(CUiString(u"Theme\\default\\theme_default.xml")));
    // Handed over by address, so theme_ has to stay alive as long as windows may ask for colours.
    UseDefaultThemeAsGlobal(&theme_);
    // From here on a message box raised by the engine's windows fails the test.
    WindowImplBase::SetMessageBoxForTest(&FailOnMessageBox);
  }
  // The engine is stopped here, while the theme, the loader and the package still exist; the
  // members are destroyed only afterwards.
  void TearDown() override {
    WindowImplBase::SetMessageBoxForTest(nullptr);
    StopUiEngine();
  }

  // Declared before the loader and so destroyed after it, which keeps the bytes valid for the
  // loader's whole life.
  std::vector<uint8_t> package_;
  std::unique_ptr<ResLoaderTKZ> loader_;
  Theme theme_;
};

// The list is written out by hand, so a new built-in tag has to be added here too. FragmentStack
// is in this list but not in the layout above, so only this test makes one.
TEST_F(UiEngineTest, EveryBuiltInTagMakesAControl) {
  for (const char16_t* tag : {u"Control",
                              u"Container",
                              u"VerticalLayout",
                              u"HorizontalLayout",
                              u"TabLayout",
                              u"TileLayout",
                              u"ChildLayout",
                              u"RelativeLayout",
                              u"FragmentContainer",
                              u"FragmentPager",
                              u"Label",
                              u"Button",
                              u"Option",
                              u"CheckBox",
                              u"ScrollBar",
                              u"TextView",
                              u"Edit",
                              u"RichEdit",
                              u"Reddot",
                              u"ReddotNumber",
                              u"CircleProgress",
                              u"PictureArcProgress",
                              u"PictureArcLoading",
                              u"FragmentStack"}) {
    // The function returns a plain pointer that the caller owns; the unique_ptr frees the control
    // after each round. A tag that fails does not stop the others, and its name is printed.
    std::unique_ptr<CControlUI> control(CreateBuiltInControl(tag));
    EXPECT_NE(control, nullptr) << CUiString(tag).ToUtf8();
  }
}

// The window as it painted itself, light and dark, against its reference.
TEST_F(UiEngineTest, AWindowOfEveryTagPaintsAsItsReference) {
  // One new window for each theme; the name selects both the reference and the saved picture.
  for (const bool dark : {false, true}) {
    const std::string name = dark ? "engine_tags_dark" : "engine_tags_light";
    SCOPED_TRACE(name);
    auto* window = new TagsWindow;  // deletes itself when destroyed
    ASSERT_NE(
        window->Create(nullptr, u"tags", WS_POPUP, WS_EX_TOPMOST, kLeft, kTop, kWidth, kHeight),
        nullptr);
    HWND hwnd = window->GetHWND();
    CPaintManagerUI& pm = window->GetPaintManager();
    // Switched before the window is shown, so the picture read below is painted in the chosen
    // theme.
    pm.SetDarkTheme(dark);
    // Shown without being activated, so it does not take the focus from another window.
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    // The pointer over the scrolling list shows its auto-hidden bar.
    CControlUI* scroller = pm.FindControl(u"scroller");
    ASSERT_NE(scroller, nullptr);
    const RECT list = scroller->GetPos();
    // Sent and not posted, so it has been handled when the call returns. The point is in client
    // coordinates, 10 pixels inside the list.
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(list.left + 10, list.top + 10));
    InvalidateRect(hwnd, nullptr, FALSE);
    // Makes the invalidated window paint now instead of when the queue is next empty.
    UpdateWindow(hwnd);
    // GDI may batch its drawing, so it is flushed before the pixels are read straight from memory.
    GdiFlush();
    ASSERT_NE(pm.GetOffscreenPixels(), nullptr);
    // Opaque, as the screen shows them: the GDI path leaves alpha 0.
    std::vector<uint32_t> pixels(
        static_cast<const uint32_t*>(pm.GetOffscreenPixels()),
        static_cast<const uint32_t*>(pm.GetOffscreenPixels()) + kWidth * kHeight);
    // Sets alpha to full and leaves the colour alone; otherwise pixels drawn by GDI would differ
    // from opaque colours by their alpha alone.
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    // The last value is the length of a row in bytes: 520 x 4 = 2080.
    const PixelView view{pixels.data(), kWidth, kHeight, size_t(kWidth) * 4};
    // Written before the checks, so the picture is there to look at when one of them fails.
    pavoke::testing::WritePng(
        view, std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" / (name + ".png"));

    // What the mends made visible: the label's GDI background, the picture, the tab's page.
    const RECT label = pm.FindControl(u"label")->GetPos();
    // Three pixels in is past the 1-pixel border and away from the centred text. This check and
    // the next three compare with fixed colours, so they can still fail while the reference images
    // are being written anew.
    EXPECT_TRUE(PixelNear(view, label.left + 3, label.top + 3, 0xFFFF0000));
    const RECT picture = pm.FindControl(u"picture")->GetPos();
    // Two pixels in lies in the blue left half of the swatch. With red and blue exchanged on the
    // way from the PNG to the window it would come out red.
    EXPECT_TRUE(PixelNear(view, picture.left + 2, picture.top + 2, 0xFF0000FF, 8));
    const RECT tab = pm.FindControl(u"tab")->GetPos();
    // The selected id is 1 and ids count from 0, so the second page, the blue one, must show and
    // not the green first.
    EXPECT_TRUE(PixelNear(view, tab.left + 5, tab.top + 5, 0xFF3060F0));
    const RECT root = pm.FindControl(u"root")->GetPos();
    // The bottom left corner lies within the root's inset of 8, where no child is placed, so only
    // the theme's background colour can be there. It shows that the right theme was in use.
    EXPECT_TRUE(PixelNear(view, root.left + 2, root.bottom - 2, dark ? 0xFF1E1F22 : 0xFFF4F6FA));
    EXPECT_TRUE(pavoke::testing::MatchesReference(
        view,
        std::filesystem::path(PAVOKE_SOURCE_DIR) / "ui/controls/tests/references" / (name + ".png"),
        32, 0.02));
    // The window object deletes itself here, so neither it nor its paint manager may be used after
    // this line.
    DestroyWindow(hwnd);
  }
}

}  // namespace
}  // namespace UiLib
