// The paint manager's fonts, GDI images, canvas images and default colours, its face as the
// GDI drawing functions' host, and the helpers it owns per window: the animation clock, the
// region selection and the accessibility client.
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "generated/settings.h"
#include "ui/UiLib/Core/ax/ax_control.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/resources/detail/module_resource_win.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/region_selection_manager.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/qvRender/bitmap.h"
#include "ui/qvRender/data.h"
#include "ui/qvRender/gdi/gdi_host.h"
#include "ui/qvRender/svg_dom.h"

namespace UiLib {

namespace {

// One maker serves all managers. Only the pointer is kept, so the maker must stay alive for as
// long as GetAnimationManager may be called.
const CPaintManagerUI::AnimationManagerMaker* g_animation_maker = nullptr;

// The stock GUI font with the face, height and styles asked for; null when it cannot be made.
HFONT CreateFontFromStock(const char16_t* face, int size, bool bold, bool underline, bool italic) {
  LOGFONTW lf{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
  // lstrcpynW cuts a long face name to LF_FACESIZE - 1 characters and still ends it with a null,
  // so the fixed array cannot overflow.
  lstrcpynW(lf.lfFaceName, face != nullptr ? face : u"", LF_FACESIZE);
  // The stock font's own character set would otherwise narrow what the font mapper may pick for
  // the face.
  lf.lfCharSet = DEFAULT_CHARSET;
  // A negative height asks for the height of the characters and a positive one for that of the
  // whole cell, so size 12 goes in as -12.
  lf.lfHeight = -size;
  // Wine's font mapper picks a bold face, or simulates one, only above 550: at 500 bold
  // text drew regular.
  if (bold) lf.lfWeight = FW_BOLD;
  if (underline) lf.lfUnderline = TRUE;
  if (italic) lf.lfItalic = TRUE;
  return CreateFontIndirectW(&lf);
}

// Text metrics on the paint DC, or on the screen before the window exists.
void EnsureMetrics(HDC paint_dc, HFONT font, TEXTMETRICW* tm, bool* has_metrics) {
  // A failed measurement leaves the flag false, so the next call tries again; after a success the
  // DC is not touched.
  if (*has_metrics || font == nullptr) return;
  HDC dc = paint_dc != nullptr ? paint_dc : GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  *has_metrics = GetTextMetricsW(dc, tm) != FALSE;
  // The font must not stay selected: GDI does not properly delete a font that a DC still holds,
  // and these fonts are deleted and made again on a change of scale.
  SelectObject(dc, old);
  // Only the screen DC borrowed above is given back; the paint DC belongs to the manager.
  if (dc != paint_dc) ReleaseDC(nullptr, dc);
}

bool EndsWithSvg(const CUiString& name) {
  const int n = name.GetLength();
  // Something must come before the extension: ".svg" alone has length 4 and does not count.
  return n > 4 && name.Right(4) == u".svg";
}

// The DPI scale images are loaded for: the window's once it has one.
float ImageScale(float window_scale) {
  return window_scale > 0.0f ? window_scale : CDPI::GetInstance()->GetScale();
}

bool SideAllowed(int64_t width, int64_t height) {
  // Both sides are checked before they are multiplied, so a zero, negative or oversized side never
  // reaches the product. A 100 by 50 image counts as 100 * 50 * 4 = 20000 bytes.
  return width >= 1 && height >= 1 && width <= pavoke::settings::kImageMaxSide &&
         height <= pavoke::settings::kImageMaxSide &&
         static_cast<unsigned long long>(width * height * 4) <=
             pavoke::settings::kImageMaxPixelBytes;
}

// Modes 2 and 3: the root's width (a number or pixels, with a view box) times the factor is
// the side of the square bitmap the document is drawn into.
qvr::Image::Ptr RasteriseSvgDocument(const std::string& text, float factor) {
  qvr::SVGDom::Ptr dom = qvr::SVGDom::Make(text.data(), text.size());
  if (!dom) return nullptr;
  // The root is owned here and freed on each return, while the document stays with dom.
  std::unique_ptr<qvr::SVGSVG> root(dom->getRoot());
  // Without a view box a new width and height would only change the viewport, and the drawing
  // inside would keep its old size.
  if (!root || !root->getViewBox().present) return nullptr;
  const qvr::SVGLength& width = root->getWidth();
  // A percentage or a physical unit such as mm gives no pixel count by itself, so such documents
  // are refused.
  if (width.unit != qvr::SVGLength::kNumber && width.unit != qvr::SVGLength::kPX) return nullptr;
  // The side is rounded down: a width of 25 at factor 1.25 is 31.25 and gives 31.
  const double side = std::floor(double(width.value) * factor);
  // The test is written as a negated range so that NaN fails it too. It has to come before the
  // cast, as converting a double that does not fit an int is undefined.
  if (!(side >= 1 && side <= pavoke::settings::kImageMaxSide)) return nullptr;
  const int n = static_cast<int>(side);
  // A side within its own limit can still make a square that exceeds the byte limit.
  if (!SideAllowed(n, n)) return nullptr;
  root->setWidth({float(n), qvr::SVGLength::kPX});
  // The height gets the same n as the width, so the height the document states has no effect on
  // the bitmap.
  root->setHeight({float(n), qvr::SVGLength::kPX});
  dom->setContainerSize({float(n), float(n)});
  qvr::Bitmap::Ptr bitmap = qvr::Bitmap::Make();
  if (!bitmap->tryAllocPixels({n, n, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType},
                              size_t(n) * 4)) {
    return nullptr;
  }
  // New pixels have no defined content; zero is transparent in premultiplied BGRA, so what the
  // drawing leaves uncovered stays clear.
  bitmap->eraseColor(0);
  {
    // The canvas writes straight into the bitmap's memory. The inner block lets go of it before
    // the bitmap is frozen and handed out as an image.
    qvr::Canvas::Ptr canvas =
        qvr::Canvas::MakeRasterDirect(bitmap->info(), bitmap->getPixels(), bitmap->rowBytes());
    dom->render(canvas.get());
  }
  bitmap->setImmutable();
  return bitmap->asImage();
}

// Mode 1 takes the caller's width and height, mode 2 multiplies the image's own size by factor,
// and other modes keep that size.
qvr::Image::Ptr DecodeCanvasImage(const std::string& bytes, int mode, int width, int height,
                                  float factor) {
  auto data =
      qvr::DataImpl_Sk::Make(qvr::detail::DataBytes::MakeWithCopy(bytes.data(), bytes.size()));
  qvr::Image::Ptr image = qvr::Image::MakeFromEncoded(data);
  if (!image) return nullptr;
  int w = image->width();
  int h = image->height();
  if (mode == 1) {
    w = width;
    h = height;
  } else if (mode == 2) {
    // The cast drops the fraction: 33 by 20 at factor 1.5 becomes 49 by 30.
    w = static_cast<int>(w * factor);
    h = static_cast<int>(h * factor);
  }
  // This also catches a zero or negative size passed for mode 1, and a side that mode 2 shrank
  // below one pixel, such as 1 at factor 0.5.
  if (!SideAllowed(w, h)) return nullptr;
  qvr::Image::Ptr sized = image->resize(w, h, true);
  return sized ? sized->makeRasterImage() : nullptr;
}

// The manager's fonts, images and colours as the GDI drawing functions ask for them.
class ManagerGdiHost final : public GdiPaintHost {
 public:
  // The pointer is not owned. The manager creates this object in GetGdiHost and holds it, so
  // nobody should use the host after the manager is gone.
  explicit ManagerGdiHost(CPaintManagerUI* manager) : manager_(manager) {}

  const GdiFontInfo* GetDefaultFontInfo() override { return manager_->GetDefaultFontInfo(); }
  const GdiFontInfo* GetFontInfoByRef(const ThemeFontValue& ref) override {
    return manager_->GetFontInfoByRef(ref);
  }
  const GdiFontInfo* GetFontInfo(HFONT font) override { return manager_->GetFontInfo(font); }
  HFONT FindFont(const CUiString& face, int size, bool bold, bool underline, bool italic) override {
    return manager_->FindFont(face.GetData(), size, bold, underline, italic);
  }
  HFONT AddFont(const CUiString& face, int size, bool bold, bool underline, bool italic) override {
    return manager_->AddFont(face.GetData(), size, bold, underline, italic);
  }
  DWORD GetDefaultLinkFontColor() override {
    return manager_->GetDefaultLinkFontColor().GetColor();
  }
  DWORD GetDefaultSelectedBkColor() override {
    return manager_->GetDefaultSelectedBkColor().GetColor();
  }
  POINT GetMousePos() const override { return manager_->GetMousePos(); }
  bool IsLayered() const override { return manager_->IsLayered(); }
  const GdiImageRecord* GetImage(const CUiString& name) override {
    return manager_->GetImage(name.GetData());
  }
  const GdiImageRecord* AddImage(const CUiString& name, const CUiString& type, DWORD mask,
                                 DWORD maskReplacement, bool scale, int width,
                                 int height) override {
    // An empty type is passed on as null, which makes AddImage load by name instead of looking for
    // a numbered module resource.
    return manager_->AddImage(name.GetData(), type.IsEmpty() ? nullptr : type.GetData(), mask,
                              maskReplacement, scale, width, height);
  }

 private:
  CPaintManagerUI* manager_;
};

}  // namespace

// Prefers the global theme's default font, scaled by the process-wide DPI and not by the window's
// scale. Without a theme, an entry or a usable font it falls through to the stock GUI font at its
// own size.
void CPaintManagerUI::InitDefaultFont() {
  if (Theme* global = GetGlobalTheme()) {
    if (std::shared_ptr<CThemeFont> entry = global->GetDefaultFont()) {
      const int size = CDPI::GetInstance()->ScaleY(entry->size);
      HFONT font = CreateFontFromStock(entry->face_name.GetData(), size, entry->bold,
                                       entry->underline, entry->italic);
      if (font != nullptr) {
        default_font_ =
            FontRecord{font, entry->face_name, size, entry->bold, entry->underline, entry->italic};
        return;
      }
    }
  }
  LOGFONTW lf{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
  lf.lfCharSet = DEFAULT_CHARSET;
  // The sign of the height is turned back, so an lfHeight of -11 is recorded as size 11, the form
  // CreateFontFromStock expects.
  default_font_ = FontRecord{CreateFontIndirectW(&lf), CUiString(lf.lfFaceName), -lf.lfHeight,
                             lf.lfWeight >= 500,       lf.lfUnderline != 0,      lf.lfItalic != 0};
}

void CPaintManagerUI::SetDefaultFont(const char16_t* face, int size, bool bold, bool underline,
                                     bool italic) {
  // The new font is made before the old one is deleted, so a failure leaves the current default
  // working.
  HFONT font = CreateFontFromStock(face, size, bold, underline, italic);
  if (font == nullptr) return;
  // Handles given out earlier for the default font die here; callers have to ask for the font
  // again.
  if (default_font_.font != nullptr) DeleteObject(default_font_.font);
  // Replacing the whole record also drops the cached info of the old font, and InfoOf builds a new
  // one when next asked.
  default_font_ = FontRecord{font, CUiString(face), size, bold, underline, italic};
  // Before the paint DC exists the metrics are left unread, and InfoOf fetches them later.
  if (paint_dc_ != nullptr) {
    HGDIOBJ old = SelectObject(paint_dc_, font);
    default_font_.has_metrics = GetTextMetricsW(paint_dc_, &default_font_.tm) != FALSE;
    SelectObject(paint_dc_, old);
  }
}

HFONT CPaintManagerUI::AddFont(const char16_t* face, int size, bool bold, bool underline,
                               bool italic) {
  // An equal font shares the handle: layouts that include a file of fonts again and again
  // would otherwise use up the process's GDI handles. The record still takes its index.
  for (const FontRecord& f : custom_fonts_) {
    // A null face matches no record and so gets a font of its own. Face names are compared without
    // regard to ASCII case.
    if (face != nullptr && f.size == size && f.bold == bold && f.underline == underline &&
        f.italic == italic && detail::EqualsAsciiNoCase(f.face.GetData(), face)) {
      const FontRecord equal = f;  // the push may move the records
      // From here two records hold one handle. RemoveAllFonts and RescaleFontsAndImages both allow
      // for that, and any other code that deletes custom fonts must do so too.
      custom_fonts_.push_back(equal);
      return equal.font;
    }
  }
  // The size is used as given, without any DPI scale, unlike the sizes of theme fonts in
  // MakeThemeFont.
  HFONT font = CreateFontFromStock(face, size, bold, underline, italic);
  if (font == nullptr) return nullptr;
  custom_fonts_.push_back(FontRecord{font, CUiString(face), size, bold, underline, italic});
  return font;
}

HFONT CPaintManagerUI::FindFont(const char16_t* face, int size, bool bold, bool underline,
                                bool italic) const {
  if (face == nullptr) return nullptr;
  // The nearest manager wins: its own custom fonts come first, then those of each parent in turn.
  // Default and theme fonts are not searched.
  for (const CPaintManagerUI* p = this; p != nullptr; p = p->resource_parent_) {
    for (const FontRecord& f : p->custom_fonts_) {
      if (f.size == size && f.bold == bold && f.underline == underline && f.italic == italic &&
          detail::EqualsAsciiNoCase(f.face.GetData(), face)) {
        return f.font;
      }
    }
  }
  return nullptr;
}

const GdiImageRecord* CPaintManagerUI::AddImage(const char16_t* name, const char16_t* type,
                                                uint32_t mask) {
  return AddImage(name, type, mask, 0, true, 0, 0);
}

const GdiImageRecord* CPaintManagerUI::AddImage(const char16_t* name, const char16_t* type,
                                                uint32_t mask, uint32_t mask_replacement,
                                                bool scale, int width, int height) {
  ControlGdiHelpers* helpers = GetControlGdiHelpers();
  if (name == nullptr || *name == 0 || helpers == nullptr) return nullptr;
  // A name already loaded gives null, not the existing record, which GetImage returns.
  if (images_.Find(name, false) != nullptr) return nullptr;
  GdiImageLoad load;
  load.mask = mask;
  load.mask_replacement = mask_replacement;
  load.scale = scale;
  load.width = width;
  load.height = height;
  load.window_scale = window_scale_;
  load.premultiply_before_resize = !no_premultiply_scope_;
  if (type == nullptr || *type == 0) {
    load.name = name;
  } else {
    // A typed image is a module resource addressed by number; other typed names name nothing.
    if (*name < u'0' || *name > u'9') return nullptr;
    const int id = detail::ParseDecimal(name);
    // Resource numbers have 16 bits and MAKEINTRESOURCEW keeps only the low word, so without the
    // upper limit 65537 would load resource 1.
    if (id <= 0 || id > 0xFFFF) return nullptr;
    const detail::ModuleResource resource =
        detail::FindModuleResource(instance_, MAKEINTRESOURCEW(id), type);
    if (!resource) return nullptr;
    load.bytes = resource.bytes;
    load.size = resource.size;
  }
  GdiImageRecord* record = helpers->LoadGdiImage(load);
  if (record == nullptr) return nullptr;
  record->resType = CUiString(type);
  record->mask = mask;
  // The map stores a bare pointer, and RemoveAllImages reaches records only through their keys. A
  // record that did not get in has to be freed here or it would leak.
  if (!images_.Insert(name, record)) {
    helpers->FreeGdiImage(record);
    return nullptr;
  }
  return record;
}

// Only this manager's images are searched; parents are not asked, unlike in FindFont. The record
// stays valid until RemoveAllImages.
const GdiImageRecord* CPaintManagerUI::GetImage(const char16_t* name) const {
  if (name == nullptr) return nullptr;
  // A look-up that does not reorder its chain changes nothing the caller can see.
  auto& images = const_cast<CUiStringPtrMap&>(images_);
  return static_cast<const GdiImageRecord*>(images.Find(name, false));
}

void CPaintManagerUI::RemoveAllImages() {
  // Records exist only where the helpers loaded them, so the helpers are there to free them.
  if (ControlGdiHelpers* helpers = GetControlGdiHelpers()) {
    // The records are freed before the map is emptied, because the keys are the only way to them.
    // Looking up with false leaves the chains in their order, so the walk by index is not
    // disturbed.
    for (int i = 0; i < images_.GetSize(); ++i) {
      if (const char16_t* key = images_.GetAt(i)) {
        helpers->FreeGdiImage(static_cast<GdiImageRecord*>(images_.Find(key, false)));
      }
    }
  }
  images_.RemoveAll();
  canvas_images_.clear();
}

CanvasImage CPaintManagerUI::GetImageEx(const CUiString& name, int mode, int width, int height) {
  const std::u16string key(name.GetData());
  // The key is the name alone: once an image is cached, mode, width and height have no effect
  // until RemoveAllImages clears the cache.
  if (auto it = canvas_images_.find(key); it != canvas_images_.end()) return it->second;
  const float scale = ImageScale(window_scale_);
  std::string bytes;
  float variant = 1.0f;
  // Failures are not cached, here or below, so a missing or unreadable image is looked for again
  // on the next call.
  if (!ReadResourceFile(name, false, scale, &bytes, &variant) || bytes.empty()) return {};
  // The file found may already be drawn for some scale, and only the rest is applied. At window
  // scale 1.5 a file for scale 2 gets factor 0.75, so in mode 2 a 40 pixel side becomes 30.
  const float factor = variant > 0.0f ? scale / variant : scale;
  qvr::Image::Ptr image;
  // An SVG yields an image only in modes 1, 2 and 3, whereas a bitmap in an unlisted mode is kept
  // at its own size.
  if (EndsWithSvg(name)) {
    if (mode == 1) {
      image = qvr::Image::MakeFromSVG(bytes, width, height);
    } else if (mode == 2 || mode == 3) {
      image = RasteriseSvgDocument(bytes, factor);
    }
  } else {
    image = DecodeCanvasImage(bytes, mode, width, height, factor);
  }
  if (!image) return {};
  CanvasImage result{variant, image};
  canvas_images_[key] = result;
  return result;
}

GdiPaintHost* CPaintManagerUI::GetGdiHost() {
  if (!gdi_host_) gdi_host_ = std::make_shared<ManagerGdiHost>(this);
  return gdi_host_.get();
}

CPaintManagerUI* CPaintManagerUI::TopResourceParent() {
  // Font references and default colours are resolved against the topmost manager, so all windows
  // in a chain share them. The chain must not loop, or this would never end.
  CPaintManagerUI* top = this;
  while (top->resource_parent_ != nullptr) top = top->resource_parent_;
  return top;
}

const GdiFontInfo* CPaintManagerUI::InfoOf(const FontRecord& record) const {
  EnsureMetrics(paint_dc_, record.font, &record.tm, &record.has_metrics);
  // The info is allocated apart from its record, so its address stays good when custom_fonts_
  // grows and moves its records.
  if (!record.info) {
    record.info = std::make_shared<GdiFontInfo>();
    record.info->font = record.font;
    record.info->face = record.face;
    record.info->size = record.size;
    record.info->bold = record.bold;
    record.info->underline = record.underline;
    record.info->italic = record.italic;
  }
  // Copied on each call because an earlier one may have built the info while the metrics could not
  // be read yet.
  record.info->tm = record.tm;
  return record.info.get();
}

CPaintManagerUI::FontRecord* CPaintManagerUI::MakeThemeFont(const CUiString& name) {
  std::shared_ptr<CThemeFont> entry = theme_.GetFontEntry(name);
  if (!entry) return nullptr;
  // The window's scale is used once there is one, and the fraction is dropped: size 13 at scale
  // 1.5 is 19.5 and gives 19.
  const int size = window_scale_ > 0.0f ? static_cast<int>(entry->size * window_scale_)
                                        : CDPI::GetInstance()->ScaleY(entry->size);
  HFONT font = CreateFontFromStock(entry->face_name.GetData(), size, entry->bold, entry->underline,
                                   entry->italic);
  if (font == nullptr) return nullptr;
  auto* record =
      new FontRecord{font, entry->face_name, size, entry->bold, entry->underline, entry->italic};
  EnsureMetrics(paint_dc_, font, &record->tm, &record->has_metrics);
  // Once inserted, the record and its font belong to the map and RemoveThemeFonts frees them. If
  // the insert fails nothing else knows of them, so both go at once.
  if (!font_map_.Insert(name.GetData(), record)) {
    DeleteObject(font);
    delete record;
    return nullptr;
  }
  return record;
}

HFONT CPaintManagerUI::GetFont(const ThemeFontValue& ref) {
  CPaintManagerUI* top = TopResourceParent();
  if (ref.HasNoKey()) {
    const int index = ref.GetIndex();
    // An index outside the custom fonts means the default font, so a reference such as -1 still
    // gives something to draw with.
    if (index < 0 || index >= static_cast<int>(top->custom_fonts_.size())) {
      return top->default_font_.font;
    }
    return top->custom_fonts_[index].font;
  }
  if (auto* record = static_cast<FontRecord*>(top->font_map_.Find(ref.GetKey().GetData(), false))) {
    return record->font;
  }
  // The font is made by the topmost manager, with its theme and scale, and cached there for the
  // whole chain. An unknown key gives null here, while GetFontInfoByRef falls back to the default
  // font.
  FontRecord* made = top->MakeThemeFont(ref.GetKey());
  return made != nullptr ? made->font : nullptr;
}

const GdiFontInfo* CPaintManagerUI::GetFontInfoByRef(const ThemeFontValue& ref) {
  CPaintManagerUI* top = TopResourceParent();
  if (ref.HasNoKey()) {
    const int index = ref.GetIndex();
    if (index < 0 || index >= static_cast<int>(top->custom_fonts_.size())) {
      return top->InfoOf(top->default_font_);
    }
    return top->InfoOf(top->custom_fonts_[index]);
  }
  auto* record = static_cast<FontRecord*>(top->font_map_.Find(ref.GetKey().GetData(), false));
  if (record == nullptr) record = top->MakeThemeFont(ref.GetKey());
  return top->InfoOf(record != nullptr ? *record : top->default_font_);
}

const GdiFontInfo* CPaintManagerUI::GetFontInfo(HFONT font) {
  if (font != nullptr) {
    // A bare handle does not tell which manager made it, so this one and then its parents are
    // searched. The owner builds the info, which means the metrics are read on its paint DC.
    for (CPaintManagerUI* p = this; p != nullptr; p = p->resource_parent_) {
      if (p->default_font_.font == font) return p->InfoOf(p->default_font_);
      for (const FontRecord& f : p->custom_fonts_) {
        if (f.font == font) return p->InfoOf(f);
      }
      for (int i = 0; i < p->font_map_.GetSize(); ++i) {
        const char16_t* key = p->font_map_.GetAt(i);
        auto* record =
            key != nullptr ? static_cast<FontRecord*>(p->font_map_.Find(key, false)) : nullptr;
        if (record != nullptr && record->font == font) return p->InfoOf(*record);
      }
    }
  }
  // A null handle, or one that no manager in the chain made, is described as the topmost default
  // font.
  return GetDefaultFontInfo();
}

const GdiFontInfo* CPaintManagerUI::GetDefaultFontInfo() {
  CPaintManagerUI* top = TopResourceParent();
  return top->InfoOf(top->default_font_);
}

void CPaintManagerUI::RemoveAllFonts() {
  std::set<HFONT> deleted;
  for (const FontRecord& f : custom_fonts_) {
    // AddFont lets records share a handle, so each distinct handle is deleted just once.
    if (deleted.insert(f.font).second) DeleteObject(f.font);
  }
  custom_fonts_.clear();
  RemoveThemeFonts();
}

void CPaintManagerUI::RemoveThemeFonts() {
  for (int i = 0; i < font_map_.GetSize(); ++i) {
    if (const char16_t* key = font_map_.GetAt(i)) {
      auto* record = static_cast<FontRecord*>(font_map_.Find(key, false));
      if (record != nullptr) {
        // Handles from GetFont for theme keys end here; the next request for a key makes its font
        // again.
        DeleteObject(record->font);
        delete record;
      }
    }
  }
  font_map_.RemoveAll();
}

// window_scale_ must already hold the new scale when this is called. Images and theme fonts are
// simply dropped, since they are loaded again on demand; custom fonts have no other source than
// their records and are remade in place, keeping their indexes.
void CPaintManagerUI::RescaleFontsAndImages(float old_scale) {
  RemoveAllImages();
  RemoveThemeFonts();
  const float from = old_scale > 0.0f ? old_scale : CDPI::GetInstance()->GetScale();
  if (from <= 0.0f || window_scale_ <= 0.0f) return;
  // Records that shared a handle share the one made again for the first of them.
  std::map<HFONT, const FontRecord*> remade;
  for (FontRecord& f : custom_fonts_) {
    if (auto it = remade.find(f.font); it != remade.end()) {
      f = *it->second;
      continue;
    }
    const HFONT old = f.font;
    // Here the size is rounded to nearest: 13 going from scale 1 to 1.5 is 19.5 and becomes 20.
    const int size = static_cast<int>(std::lround(f.size * window_scale_ / from));
    // A font that cannot be made again stays at the old scale.
    if (HFONT font = CreateFontFromStock(f.face.GetData(), size, f.bold, f.underline, f.italic)) {
      DeleteObject(old);
      // A fresh record carries no metrics or info from the old size, so InfoOf reads them anew.
      f = FontRecord{font, CUiString(f.face), size, f.bold, f.underline, f.italic};
    }
    // Entered under the old handle even when the font could not be remade, in which case the
    // sharers keep the old handle, still alive. The pointer into custom_fonts_ holds because the
    // loop adds no records.
    remade.emplace(old, &f);
  }
}

ThemeColorValue CPaintManagerUI::GetDefaultLinkFontColor() const {
  return TopResourceParent()->link_color_;
}

ThemeColorValue CPaintManagerUI::GetDefaultLinkHoverFontColor() const {
  return TopResourceParent()->link_hover_color_;
}

ThemeColorValue CPaintManagerUI::GetDefaultSelectedBkColor() const {
  return TopResourceParent()->selected_bk_color_;
}

void CPaintManagerUI::SetAnimationManagerMaker(const AnimationManagerMaker* maker) {
  g_animation_maker = maker;
}

AnimationManager* CPaintManagerUI::GetAnimationManager() {
  if (animation_ == nullptr && g_animation_maker != nullptr) {
    animation_ = g_animation_maker->make();
    // The destroy function is kept with the clock, so it is released by the maker that created it
    // even if another maker is set later.
    destroy_animation_ = g_animation_maker->destroy;
  }
  return animation_;
}

RegionSelectionManager* CPaintManagerUI::GetRegionSelectionManager() {
  if (!region_selection_) {
    // The callback captures this manager, which also owns the selection object, and routes its
    // repaints through Invalidate, where empty rectangles are dropped and those asked for during
    // layout are merged.
    region_selection_ =
        std::make_unique<RegionSelectionManager>([this](const RECT& rc) { Invalidate(rc); });
  }
  return region_selection_.get();
}

AxNode* CPaintManagerUI::GetAxRootNode() {
  if (!ax_client_) ax_client_ = std::make_unique<AxClient>(this);
  // Asking for the root is what turns accessibility on for this manager; the client is created on
  // the first request and reused afterwards.
  ax_active_ = true;
  return ax_client_->GetNode();
}

AxControl* CPaintManagerUI::FindAxNode(int id) const {
  // Looked up with find because operator[] would add a null entry for an unknown id, and cannot be
  // used in a const method.
  auto it = ax_nodes_.find(id);
  return it == ax_nodes_.end() ? nullptr : it->second;
}

}  // namespace UiLib
