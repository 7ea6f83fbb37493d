// The paint manager's fonts, GDI images and default colours, and the helpers it owns per
// window: the animation clock, the region selection and the accessibility client.
#include <memory>

#include "ui/UiLib/Core/ax_control.h"
#include "ui/UiLib/Core/control_gdi_helpers.h"
#include "ui/UiLib/Core/detail/wide_char.h"
#include "ui/UiLib/Core/paint_manager.h"
#include "ui/UiLib/Core/region_selection_manager.h"

namespace UiLib {

namespace {

// Borrowed, not owned: an installed maker must stay alive, since GetAnimationManager reads it at a
// window's first request.
const CPaintManagerUI::AnimationManagerMaker* g_animation_maker = nullptr;

// The stock GUI font with the face, height and styles asked for; null when it cannot be made.
HFONT CreateFontFromStock(const char16_t* face, int size, bool bold, bool underline, bool italic) {
  // Fields not set below keep the stock font's values, so without bold the weight stays the stock
  // one.
  LOGFONTW lf{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
  lstrcpynW(lf.lfFaceName, face != nullptr ? face : u"", LF_FACESIZE);
  lf.lfCharSet = DEFAULT_CHARSET;
  // A negative height asks GDI for character height instead of cell height: size 12 becomes -12,
  // which leaves out the internal leading.
  lf.lfHeight = -size;
  if (bold) lf.lfWeight = 500;
  if (underline) lf.lfUnderline = TRUE;
  if (italic) lf.lfItalic = TRUE;
  return CreateFontIndirectW(&lf);
}

}  // namespace

// The new font is made before the old one is deleted, so a failure leaves the current default in
// place.
void CPaintManagerUI::SetDefaultFont(const char16_t* face, int size, bool bold, bool underline,
                                     bool italic) {
  HFONT font = CreateFontFromStock(face, size, bold, underline, italic);
  if (font == nullptr) return;
  if (default_font_.font != nullptr) DeleteObject(default_font_.font);
  default_font_ = FontRecord{font, CUiString(face), size, bold, underline, italic};
  if (paint_dc_ != nullptr) {
    // Metrics can be read only while the font is selected into a DC. The previous object goes back
    // afterwards, because a font still selected into a DC must not be deleted.
    HGDIOBJ old = SelectObject(paint_dc_, font);
    default_font_.has_metrics = GetTextMetricsW(paint_dc_, &default_font_.tm) != FALSE;
    SelectObject(paint_dc_, old);
  }
}

HFONT CPaintManagerUI::AddFont(const char16_t* face, int size, bool bold, bool underline,
                               bool italic) {
  HFONT font = CreateFontFromStock(face, size, bold, underline, italic);
  if (font == nullptr) return nullptr;
  custom_fonts_.push_back(FontRecord{font, CUiString(face), size, bold, underline, italic});
  return font;
}

// Looks through the fonts added here, then those of each resource parent in turn, so a window's
// own font wins over an equal one further up. The default font is not considered.
HFONT CPaintManagerUI::FindFont(const char16_t* face, int size, bool bold, bool underline,
                                bool italic) const {
  if (face == nullptr) return nullptr;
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

// A name already present gives null, not the existing record, which GetImage returns. The record
// is loaded at the current window scale but keyed by name alone, so reloading at another scale
// means removing the old one first.
const GdiImageRecord* CPaintManagerUI::AddImage(const char16_t* name, const char16_t* type,
                                                uint32_t mask) {
  ControlGdiHelpers* helpers = GetControlGdiHelpers();
  // With a type the name is a resource id or nothing; the GDI loader reads files only.
  if (name == nullptr || *name == 0 || type != nullptr || helpers == nullptr) return nullptr;
  if (images_.Find(name, false) != nullptr) return nullptr;
  GdiImageRecord* record = helpers->LoadGdiImage(name, mask, window_scale_, !no_premultiply_scope_);
  if (record == nullptr) return nullptr;
  // The map did not take the record, so it has to be freed here or it would leak.
  if (!images_.Insert(name, record)) {
    helpers->FreeGdiImage(record);
    return nullptr;
  }
  return record;
}

const GdiImageRecord* CPaintManagerUI::GetImage(const char16_t* name) const {
  if (name == nullptr) return nullptr;
  // A look-up that does not reorder its chain changes nothing the caller can see.
  auto& images = const_cast<CUiStringPtrMap&>(images_);
  return static_cast<const GdiImageRecord*>(images.Find(name, false));
}

void CPaintManagerUI::RemoveAllImages() {
  // Records exist only where the helpers loaded them, so the helpers are there to free them.
  if (ControlGdiHelpers* helpers = GetControlGdiHelpers()) {
    // The map holds bare pointers, so the records are freed before RemoveAll drops them. Passing
    // false keeps the chains in order while the walk goes by index.
    for (int i = 0; i < images_.GetSize(); ++i) {
      if (const char16_t* key = images_.GetAt(i)) {
        helpers->FreeGdiImage(static_cast<GdiImageRecord*>(images_.Find(key, false)));
      }
    }
  }
  images_.RemoveAll();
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

// Made on first use. The destroy function is stored beside the object, so a maker installed later
// does not change how this one is destroyed.
AnimationManager* CPaintManagerUI::GetAnimationManager() {
  if (animation_ == nullptr && g_animation_maker != nullptr) {
    animation_ = g_animation_maker->make();
    destroy_animation_ = g_animation_maker->destroy;
  }
  return animation_;
}

RegionSelectionManager* CPaintManagerUI::GetRegionSelectionManager() {
  if (!region_selection_) {
    // The callback captures this, so the selection manager must not outlive the paint manager that
    // owns it.
    region_selection_ =
        std::make_unique<RegionSelectionManager>([this](const RECT& rc) { Invalidate(rc); });
  }
  return region_selection_.get();
}

AxNode* CPaintManagerUI::GetAxRootNode() {
  if (!ax_client_) ax_client_ = std::make_unique<AxClient>(this);
  ax_active_ = true;
  return ax_client_->GetNode();
}

AxControl* CPaintManagerUI::FindAxNode(int id) const {
  auto it = ax_nodes_.find(id);
  return it == ax_nodes_.end() ? nullptr : it->second;
}

}  // namespace UiLib
