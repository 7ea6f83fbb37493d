/*
 * Checks how a CPaintManagerUI finds, makes, caches and drops its images and fonts. The fixture
 * steers process-wide state: the screen DPI, the global theme, the theme file reader, the resource
 * loader and the GDI helpers. Canvas image tests serve real PNG and SVG bytes from a resource
 * package built in memory, while GDI image tests put LoadRecorder behind the manager and look at
 * the arguments it receives. Font tests load a small theme and read the results back through GDI.
 * The expected sizes follow from DPI / 96, so a test has to set its DPI before it asks for a font
 * or an image.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/UiLib/Core/testing/null_gdi_helpers.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/UiLib/Core/resources/res_package_writer.h"
#include "ui/UiLib/Core/testing/paint_manager_test_support.h"
#include "ui/qvRender/canvas.h"
#include "ui/qvRender/gdi/gdi_host.h"

namespace UiLib {
namespace {

// The square fills the whole viewBox, so a pixel read at the centre or in a corner gives the same
// red.
constexpr char kSquareSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
    R"(<rect width="10" height="10" fill="#ff0000"/></svg>)";
// Only "body" is marked as default, and only "title" carries styles, so a test can tell which
// entry a font came from. At 144 DPI the sizes become 14 * 1.5 = 21 and 10 * 1.5 = 15.
constexpr char kThemeXml[] = R"(<Theme>
  <Font id="title" name="DejaVu Sans" size="14" bold="true" underline="true" italic="true"/>
  <Font id="body" name="DejaVu Sans" size="10" default="true"/>
</Theme>)";

// One colour, w x h, encoded as PNG.
std::string Png(int w, int h, uint32_t argb) {
  std::vector<uint32_t> px(size_t(w) * h, argb);
  // The canvas is laid over px with rows of w * 4 bytes. The pixels are declared premultiplied;
  // callers here pass opaque colours, for which premultiplied and straight values are equal.
  auto canvas = qvr::Canvas::MakeRasterDirect(
      {w, h, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, px.data(), size_t(w) * 4);
  auto data = canvas->makeImageSnapshot()->encodePNG();
  return std::string(static_cast<const char*>(data->data()), data->size());
}

// BGRA bytes read as a little-endian integer give 0xAARRGGBB, the notation of the expected values.
// A read that writes nothing returns 0, which no test expects.
uint32_t PixelAt(const qvr::Image::Ptr& image, int x, int y) {
  uint32_t px = 0;
  image->readPixels({1, 1, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, &px, 4, x, y,
                    qvr::CachingHint::kAllow);
  return px;
}

// Loads nothing itself: records what the manager asks for and hands out 1 x 1 records.
class LoadRecorder : public NullGdiHelpers {
 public:
  // One request as it came in. name and bytes are copies, because the pointers in the request need
  // not outlive the call.
  struct Load {
    std::u16string name;
    std::string bytes;
    GdiImageLoad args;
  };
  GdiImageRecord* LoadGdiImage(const GdiImageLoad& load) override {
    Load l{load.name != nullptr ? load.name : u"",
           load.bytes != nullptr ? std::string(static_cast<const char*>(load.bytes), load.size)
                                 : std::string(),
           load};
    // The copied arguments must not keep the caller's pointers; tests read the strings above
    // instead.
    l.args.name = nullptr;
    l.args.bytes = nullptr;
    loads.push_back(l);
    // The request is recorded before it is refused, so a failed load still counts in loads.
    if (l.name == u"missing.png") return nullptr;
    auto* record = new GdiImageRecord;
    record->width = record->height = 1;
    return record;
  }
  // Counterpart of the new in LoadGdiImage: the manager hands its records back here, and freed
  // tells how many came back.
  void FreeGdiImage(GdiImageRecord* record) override {
    ++freed;
    delete record;
  }
  std::vector<Load> loads;
  int freed = 0;
};

class PaintManagerResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // Back to scale 1.0 for each test, since some tests leave the screen at 144 DPI.
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    previous_global_ = GetGlobalTheme();
    SetThemeFileReader([](const CUiString& path, std::string* bytes) {
      // The only theme file that exists is t.xml; a read of another path fails.
      if (!(path == u"t.xml")) return false;
      *bytes = kThemeXml;
      return true;
    });
  }
  void TearDown() override {
    // Unset while the loader still exists: loaders_ and packages_ are destroyed only after
    // TearDown.
    SetResLoader(nullptr);
    SetThemeFileReader(nullptr);
    SetControlGdiHelpers(nullptr);
    UseDefaultThemeAsGlobal(previous_global_);
  }
  // Serves these files from a resource package.
  void Serve(const std::map<std::u16string, std::string>& files) {
    // Each call builds a new package and makes it the current loader in place of the previous one.
    // Images the manager has already cached are not touched.
    zp::PackageWriter writer;
    for (const auto& [name, bytes] : files) {
      ASSERT_TRUE(writer.AddFile(name, std::vector<uint8_t>(bytes.begin(), bytes.end()), true));
    }
    packages_.push_back(writer.Finish());
    // The loader is given a pointer into the package, so the package is kept in packages_. When
    // that outer vector grows, the inner vectors are moved and their buffers stay where they are.
    loaders_.push_back(
        std::make_unique<ResLoaderTKZ>(packages_.back().data(), packages_.back().size()));
    SetResLoader(loaders_.back().get());
  }

  Theme* previous_global_ = nullptr;
  // Declared before loaders_, so it is destroyed after them and no loader outlives its bytes.
  std::vector<std::vector<uint8_t>> packages_;
  std::vector<std::unique_ptr<ResLoaderTKZ>> loaders_;
};

// The first request fixes the entry: a.png made at 16 x 16 comes back as the same image when 32 x
// 32 is asked for, until the images are removed.
TEST_F(PaintManagerResources, CanvasImagesAreCachedByNameWhateverModeAndSize) {
  // big.png exists only in the 2x folder but is asked for by its bare name. At scale 1.0 its 20 x
  // 10 pixels become 10 x 5 in mode 2.
  Serve({{u"a.png", Png(4, 2, 0xFF0000FF)}, {u"Res@2x\\big.png", Png(20, 10, 0xFF00FF00)}});
  CPaintManagerUI pm;
  CanvasImage first = pm.GetImageEx(CUiString(u"a.png"), 1, 16, 16);
  ASSERT_TRUE(first.image);
  EXPECT_EQ(first.image->width(), 16);
  EXPECT_EQ(first.image->height(), 16);
  EXPECT_EQ(first.scale, 1.0f);
  EXPECT_EQ(PixelAt(first.image, 8, 8), 0xFF0000FFu);
  for (int mode : {1, 2, 3}) {
    CanvasImage again = pm.GetImageEx(CUiString(u"a.png"), mode, 32, 32);
    EXPECT_EQ(again.image, first.image) << mode;
  }
  // Mode 2 scales a 2x variant to the current scale and reports the variant's scale; mode 3
  // keeps the stored size.
  CanvasImage scaled = pm.GetImageEx(CUiString(u"big.png"), 2, 0, 0);
  ASSERT_TRUE(scaled.image);
  EXPECT_EQ(scaled.scale, 2.0f);
  EXPECT_EQ(scaled.image->width(), 10);
  EXPECT_EQ(scaled.image->height(), 5);
  // Without this, mode 3 would get the 10 x 5 image that mode 2 cached under the same name.
  pm.RemoveAllImages();
  CanvasImage stored = pm.GetImageEx(CUiString(u"big.png"), 3, 0, 0);
  ASSERT_TRUE(stored.image);
  EXPECT_EQ(stored.image->width(), 20);

  // A miss is not cached: the file is found once it is there.
  EXPECT_FALSE(pm.GetImageEx(CUiString(u"late.png"), 3, 0, 0).image);
  // The manager's cache is left alone here, so the next lookup succeeds only if the miss before it
  // was not remembered.
  Serve({{u"late.png", Png(3, 3, 0xFFFFFFFF)}});
  EXPECT_TRUE(pm.GetImageEx(CUiString(u"late.png"), 3, 0, 0).image);
}

TEST_F(PaintManagerResources, SvgIsRasterisedByModeAndEmptyInModeZero) {
  Serve({{u"icon.svg", kSquareSvg},
         {u"zero.svg", kSquareSvg},
         {u"other.svg", kSquareSvg},
         {u"percent.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="50%" viewBox="0 0 10 10"/>)"},
         {u"nobox.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)"},
         {u".svg", kSquareSvg},
         {u"bad.svg", "not svg"}});
  CPaintManagerUI pm;
  // Modes 0 and 4 give no image for an SVG, even with a size. No other call uses this name, so
  // these two cannot disturb the later checks.
  EXPECT_FALSE(pm.GetImageEx(CUiString(u"zero.svg"), 0, 16, 16).image);
  EXPECT_FALSE(pm.GetImageEx(CUiString(u"zero.svg"), 4, 16, 16).image);

  // Mode 1 takes the requested size as it is, although 24 x 12 does not have the proportions of
  // the square document.
  CanvasImage sized = pm.GetImageEx(CUiString(u"icon.svg"), 1, 24, 12);
  ASSERT_TRUE(sized.image);
  EXPECT_EQ(sized.image->width(), 24);
  EXPECT_EQ(sized.image->height(), 12);
  EXPECT_EQ(PixelAt(sized.image, 12, 6), 0xFFFF0000u);

  // Modes 2 and 3 draw the document into a square of its width at the current scale.
  for (int mode : {2, 3}) {
    // Cleared in each pass, or mode 3 would only see the image cached by mode 2.
    pm.RemoveAllImages();
    // The 99 x 99 is ignored: the document's width of 10 at scale 1.0 gives 10 x 10.
    CanvasImage square = pm.GetImageEx(CUiString(u"other.svg"), mode, 99, 99);
    ASSERT_TRUE(square.image) << mode;
    EXPECT_EQ(square.image->width(), 10);
    EXPECT_EQ(square.image->height(), 10);
    EXPECT_EQ(PixelAt(square.image, 9, 9), 0xFFFF0000u);
  }
  // Modes 2 and 3 need a width in plain units and a viewBox: a width of 50% and a missing viewBox
  // both give no image. The third file fails because its content does not parse.
  EXPECT_FALSE(pm.GetImageEx(CUiString(u"percent.svg"), 2, 0, 0).image);
  EXPECT_FALSE(pm.GetImageEx(CUiString(u"nobox.svg"), 3, 0, 0).image);
  EXPECT_FALSE(pm.GetImageEx(CUiString(u"bad.svg"), 1, 8, 8).image);
  // Not an SVG name: decoded as an encoded image, which it is not.
  EXPECT_FALSE(pm.GetImageEx(CUiString(u".svg"), 1, 8, 8).image);
}

TEST_F(PaintManagerResources, ThemeFontsResolveWithTheirStylesAtTheDpiScale) {
  // 144 / 96 gives a scale of 1.5.
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  CPaintManagerUI pm;
  ASSERT_TRUE(pm.GetTheme()->Load(CUiString(u"t.xml")));
  const ThemeFontValue title(CUiString(u"title"));
  HFONT font = pm.GetFont(title);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(pm.GetFont(title), font);  // made once
  LOGFONTW lf{};
  ASSERT_NE(GetObjectW(font, sizeof(lf), &lf), 0);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"DejaVu Sans");
  // A negative lfHeight asks GDI for a character height rather than a cell height; GdiFontInfo
  // keeps the same size as a positive number.
  EXPECT_EQ(lf.lfHeight, -21);  // 14 at 1.5
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_TRUE(lf.lfUnderline);
  EXPECT_TRUE(lf.lfItalic);
  const GdiFontInfo* info = pm.GetFontInfoByRef(title);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->font, font);
  EXPECT_EQ(info->size, 21);
  EXPECT_TRUE(info->bold && info->underline && info->italic);
  EXPECT_GT(info->tm.tmHeight, 0);
  EXPECT_EQ(pm.GetFontInfo(font), info);

  // Unknown keys, indexes out of range and unknown handles.
  EXPECT_EQ(pm.GetFont(ThemeFontValue(CUiString(u"none"))), nullptr);
  // The two lookups differ for an unknown id: GetFont returns null, while GetFontInfoByRef falls
  // back to the default record.
  EXPECT_EQ(pm.GetFontInfoByRef(ThemeFontValue(CUiString(u"none"))), pm.GetDefaultFontInfo());
  EXPECT_EQ(pm.GetFont(ThemeFontValue(3)), pm.GetDefaultFont());
  EXPECT_EQ(pm.GetFont(ThemeFontValue()), pm.GetDefaultFont());
  // The size given to AddFont is taken as it is: 17 stays 17 at scale 1.5, unlike the sizes of
  // theme fonts.
  HFONT added = pm.AddFont(u"DejaVu Sans", 17, false, false, false);
  EXPECT_EQ(pm.GetFont(ThemeFontValue(0)), added);
  EXPECT_EQ(pm.GetFontInfoByRef(ThemeFontValue(0))->size, 17);

  // A child asks its resource parent; an unknown handle gives the top-most default record.
  CPaintManagerUI child;
  ASSERT_TRUE(child.SetResourceParent(&pm));
  EXPECT_EQ(child.GetFont(title), font);
  EXPECT_EQ(child.GetFont(ThemeFontValue(0)), added);
  EXPECT_EQ(child.GetFontInfo(reinterpret_cast<HFONT>(0x1234)), pm.GetDefaultFontInfo());
  EXPECT_EQ(child.GetDefaultFontInfo(), pm.GetDefaultFontInfo());

  pm.RemoveAllFonts();
  // The index list is empty now, so index 0 is out of range and gives the default font.
  EXPECT_EQ(pm.GetFont(ThemeFontValue(0)), pm.GetDefaultFont());
  EXPECT_NE(pm.GetFont(title), nullptr);  // made again from the theme
}

TEST_F(PaintManagerResources, TheDefaultFontComesFromTheGlobalTheme) {
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  Theme global;
  ASSERT_TRUE(global.Load(CUiString(u"t.xml")));
  UseDefaultThemeAsGlobal(&global);
  CPaintManagerUI pm;
  const GdiFontInfo* info = pm.GetDefaultFontInfo();
  EXPECT_EQ(std::u16string(info->face.GetData()), u"DejaVu Sans");
  // 10 * 1.5, from the entry marked default. The theme of pm itself was never loaded, so the font
  // can only come from the global one.
  EXPECT_EQ(info->size, 15);
  EXPECT_FALSE(info->bold);
  EXPECT_GT(info->tm.tmHeight, 0);
  // The global theme has to be put back before the next manager is made, or that one would find
  // the theme font too. It also must not keep pointing to a local Theme.
  UseDefaultThemeAsGlobal(previous_global_);

  // Without a theme font: the stock GUI font, recorded as it is.
  CPaintManagerUI stock;
  LOGFONTW lf{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
  // The scale of 1.5 is not applied to the stock font.
  EXPECT_EQ(stock.GetDefaultFontInfo()->size, -lf.lfHeight);
  EXPECT_EQ(std::u16string(stock.GetDefaultFontInfo()->face.GetData()),
            std::u16string(lf.lfFaceName));
}

TEST_F(PaintManagerResources, TypedImagesAreModuleResourcesByNumber) {
  // Declared before pm, so it is still there when pm is destroyed.
  LoadRecorder recorder;
  SetControlGdiHelpers(&recorder);
  // Typed images are read from this module, which must contain a PMRESIMAGE resource numbered 7
  // and none numbered 8.
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  CPaintManagerUI pm;
  const GdiImageRecord* typed = pm.AddImage(u"7", u"PMRESIMAGE", 0xFF00FF00);
  ASSERT_NE(typed, nullptr);
  ASSERT_EQ(recorder.loads.size(), 1u);
  EXPECT_EQ(recorder.loads[0].bytes.rfind("typed image bytes", 0), 0u);
  // The recorder fills in only width and height, so the type and the mask were set by the manager.
  // The lookup by name below needs no type.
  EXPECT_EQ(std::u16string(typed->resType.GetData()), u"PMRESIMAGE");
  EXPECT_EQ(typed->mask, 0xFF00FF00u);
  EXPECT_EQ(pm.GetImage(u"7"), typed);
  // A typed name that is no number, and a number the module lacks, load nothing.
  EXPECT_EQ(pm.AddImage(u"a.png", u"PMRESIMAGE", 0), nullptr);
  EXPECT_EQ(pm.AddImage(u"8", u"PMRESIMAGE", 0), nullptr);
  // Both requests failed before the helper was asked, so the count is unchanged.
  EXPECT_EQ(recorder.loads.size(), 1u);

  // File names go to the loader by name, with the size arguments the GDI host passes on.
  GdiPaintHost* host = pm.GetGdiHost();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(pm.GetGdiHost(), host);
  const GdiImageRecord* file =
      host->AddImage(CUiString(u"b.png"), CUiString(), 0xFF123456, 0xFF654321, false, 5, 6);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(recorder.loads.size(), 2u);
  // This reference is good only until the next load, which may move the vector's elements; the
  // checks after that use loads.back().
  const LoadRecorder::Load& load = recorder.loads[1];
  EXPECT_EQ(load.name, u"b.png");
  EXPECT_EQ(load.args.mask, 0xFF123456u);
  EXPECT_EQ(load.args.mask_replacement, 0xFF654321u);
  EXPECT_FALSE(load.args.scale);
  EXPECT_EQ(load.args.width, 5);
  EXPECT_EQ(load.args.height, 6);
  EXPECT_TRUE(load.args.premultiply_before_resize);
  EXPECT_EQ(host->GetImage(CUiString(u"b.png")), file);
  pm.SetNoPremultiplyScope(true);
  EXPECT_NE(pm.AddImage(u"c.png", nullptr, 0), nullptr);
  EXPECT_FALSE(recorder.loads.back().args.premultiply_before_resize);
  pm.SetNoPremultiplyScope(false);
  EXPECT_EQ(pm.AddImage(u"missing.png", nullptr, 0), nullptr);

  // The host's fonts and colours are the manager's.
  EXPECT_EQ(host->GetDefaultFontInfo(), pm.GetDefaultFontInfo());
  EXPECT_EQ(host->GetFontInfo(pm.GetDefaultFont()), pm.GetDefaultFontInfo());
  HFONT added = host->AddFont(CUiString(u"DejaVu Sans"), 13, true, false, false);
  EXPECT_EQ(host->FindFont(CUiString(u"DejaVu Sans"), 13, true, false, false), added);
  pm.SetDefaultLinkFontColor(ThemeColorValue(0xFF112233u));
  EXPECT_EQ(host->GetDefaultLinkFontColor(), 0xFF112233u);
  EXPECT_FALSE(host->IsLayered());
  pm.SetLayered(true);
  EXPECT_TRUE(host->IsLayered());

  pm.RemoveAllImages();
  // The records of 7, b.png and c.png. missing.png never produced one.
  EXPECT_EQ(recorder.freed, 3);
  EXPECT_EQ(pm.GetImage(u"7"), nullptr);
  // TearDown does not reset the instance, so the test does it.
  CPaintManagerUI::SetInstance(nullptr);
}

TEST_F(PaintManagerResources, AfterADpiChangeFontsAndImagesComeBackAtTheNewScale) {
  Serve({{u"icon.svg", kSquareSvg}, {u"a.png", Png(4, 2, 0xFF0000FF)}});
  LoadRecorder recorder;
  // Only AddImage goes through the recorder. The images of GetImageEx still come from the package,
  // as their real widths show.
  SetControlGdiHelpers(&recorder);
  testing::HostWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, u"dpi", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  wnd.pm.AttachDialog(new CControlUI());
  wnd.pm.InitScale();
  ASSERT_TRUE(wnd.pm.GetTheme()->Load(CUiString(u"t.xml")));
  const ThemeFontValue title(CUiString(u"title"));
  EXPECT_EQ(wnd.pm.GetFontInfoByRef(title)->size, 14);
  HFONT before = wnd.pm.AddFont(u"DejaVu Sans", 12, true, false, false);
  EXPECT_EQ(wnd.pm.GetImageEx(CUiString(u"icon.svg"), 2, 0, 0).image->width(), 10);
  EXPECT_EQ(wnd.pm.GetImageEx(CUiString(u"a.png"), 2, 0, 0).image->width(), 4);
  ASSERT_NE(wnd.pm.AddImage(u"g.png", nullptr, 0), nullptr);
  EXPECT_EQ(recorder.loads.back().args.window_scale, 1.0f);

  // 192 / 96 doubles the scale, so sizes 14 and 12 become 28 and 24. Records and images are
  // fetched again afterwards, because those from before the change are replaced.
  ASSERT_TRUE(wnd.pm.OnDpiChanged(192, nullptr));
  const GdiFontInfo* title_info = wnd.pm.GetFontInfoByRef(title);
  EXPECT_EQ(title_info->size, 28);
  LOGFONTW lf{};
  ASSERT_NE(GetObjectW(title_info->font, sizeof(lf), &lf), 0);
  EXPECT_EQ(lf.lfHeight, -28);
  // The font of AddFont keeps its index, made again at the new scale.
  const GdiFontInfo* indexed = wnd.pm.GetFontInfoByRef(ThemeFontValue(0));
  EXPECT_NE(indexed->font, before);
  EXPECT_EQ(indexed->size, 24);
  EXPECT_TRUE(indexed->bold);
  // FindFont compares with the scaled size: the font added as 12 is found as 24.
  EXPECT_EQ(wnd.pm.FindFont(u"DejaVu Sans", 24, true, false, false), indexed->font);
  EXPECT_EQ(wnd.pm.GetImageEx(CUiString(u"icon.svg"), 2, 0, 0).image->width(), 20);
  EXPECT_EQ(wnd.pm.GetImageEx(CUiString(u"a.png"), 2, 0, 0).image->width(), 8);
  // GDI images are dropped and not loaded again by themselves; the caller adds them anew, and that
  // load gets the new window scale.
  EXPECT_EQ(wnd.pm.GetImage(u"g.png"), nullptr);
  ASSERT_NE(wnd.pm.AddImage(u"g.png", nullptr, 0), nullptr);
  EXPECT_EQ(recorder.loads.back().args.window_scale, 2.0f);
}

// Layouts may add the same font again and again: equal fonts share one GDI handle while each
// call keeps its own index, through a scale change and the removal of the fonts.
TEST_F(PaintManagerResources, EqualFontsShareOneHandle) {
  testing::HostWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, u"fonts", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  wnd.pm.AttachDialog(new CControlUI());
  wnd.pm.InitScale();
  HFONT first = wnd.pm.AddFont(u"DejaVu Sans", 12, true, false, false);
  ASSERT_NE(first, nullptr);
  // More calls than the 10,000 GDI handles a process may hold by default, so one handle per call
  // would run out. The lower-case name shows that face names match regardless of case.
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(wnd.pm.AddFont(u"dejavu sans", 12, true, false, false), first);
  }
  HFONT other = wnd.pm.AddFont(u"DejaVu Sans", 13, true, false, false);
  EXPECT_NE(other, first);
  // Index 0 is the first call and 1 to 20000 are the loop, so the last equal font is 20000 and the
  // 13-pixel one is 20001.
  EXPECT_EQ(wnd.pm.GetFontInfoByRef(ThemeFontValue(20000))->font, first);
  EXPECT_EQ(wnd.pm.GetFontInfoByRef(ThemeFontValue(20001))->size, 13);

  ASSERT_TRUE(wnd.pm.OnDpiChanged(192, nullptr));
  HFONT scaled = wnd.pm.GetFontInfoByRef(ThemeFontValue(0))->font;
  EXPECT_NE(scaled, first);
  // GetObjectType returns 0 for a handle that no longer names a GDI object.
  EXPECT_EQ(GetObjectType(first), 0u) << "the old handle is deleted";
  EXPECT_EQ(wnd.pm.GetFontInfoByRef(ThemeFontValue(20000))->font, scaled);
  EXPECT_EQ(wnd.pm.GetFontInfoByRef(ThemeFontValue(20000))->size, 24);
  // Taken before the removal, since the indexes no longer lead to these fonts afterwards.
  HFONT scaled_other = wnd.pm.GetFontInfoByRef(ThemeFontValue(20001))->font;
  EXPECT_EQ(GetObjectType(scaled), static_cast<DWORD>(OBJ_FONT));
  wnd.pm.RemoveAllFonts();
  EXPECT_EQ(GetObjectType(scaled), 0u);
  EXPECT_EQ(GetObjectType(scaled_other), 0u);
}

}  // namespace
}  // namespace UiLib
