/*
 * Forwards the control library's GDI helper interface to the static functions of CGdiRenderer and
 * CGdiClip. RegisterControlGdiHelpers hands over one process-wide adapter. Colour fills, lines and
 * plain rectangles go to the renderer with a small host that reports a layered window. The clip
 * calls return an owned scope: the narrowed clip lasts as long as the caller keeps it, and
 * destroying it brings the earlier clip back.
 */
#include "ui/qvRender/gdi/control_gdi_adapter.h"

#include <memory>

#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/qvRender/gdi/gdi_clip.h"
#include "ui/qvRender/gdi/gdi_host.h"
#include "ui/qvRender/gdi/gdi_renderer.h"

namespace UiLib {

namespace {

// Destroying the scope runs CGdiClip's destructor, which selects the saved clip into the device
// context, so that context must still exist. Release nested scopes in reverse order: if the outer
// one went first, the inner one would then put back its own saved clip, which is the outer's
// narrowed one.
class GdiClipScope : public ScopedGdiClip {
 public:
  CGdiClip& clip() { return clip_; }
  void UseOldClipBegin(HDC dc) override { CGdiClip::UseOldClipBegin(dc, clip_); }
  void UseOldClipEnd(HDC dc) override { CGdiClip::UseOldClipEnd(dc, clip_); }

 private:
  CGdiClip clip_;
};

// The colour functions get no manager, so they cannot ask whether the window is layered:
// they draw as on a layered one, keeping each pixel's alpha. A plain window ignores alpha,
// while an opaque fill through plain GDI would leave a layered window's pixels at alpha 0.
class KeepAlphaTarget : public GdiPaintHost {
 public:
  // DrawColor, DrawLine and DrawRect ask their host for IsLayered and nothing else, so the font,
  // colour and image answers can stay empty. Check this before passing the target to another
  // renderer function.
  const GdiFontInfo* GetDefaultFontInfo() override { return nullptr; }
  const GdiFontInfo* GetFontInfoByRef(const ThemeFontValue&) override { return nullptr; }
  const GdiFontInfo* GetFontInfo(HFONT) override { return nullptr; }
  HFONT FindFont(const CUiString&, int, bool, bool, bool) override { return nullptr; }
  HFONT AddFont(const CUiString&, int, bool, bool, bool) override { return nullptr; }
  DWORD GetDefaultLinkFontColor() override { return 0; }
  DWORD GetDefaultSelectedBkColor() override { return 0; }
  POINT GetMousePos() const override { return {0, 0}; }
  // With true, an opaque DrawColor tries a 32-bit pattern copy instead of ExtTextOutW, and
  // DrawLine goes through an OpacityDC even at alpha 255.
  bool IsLayered() const override { return true; }
  const GdiImageRecord* GetImage(const CUiString&) override { return nullptr; }
  const GdiImageRecord* AddImage(const CUiString&, const CUiString&, DWORD, DWORD, bool, int,
                                 int) override {
    return nullptr;
  }
};

class GdiHelpersAdapter : public ControlGdiHelpers {
 public:
  void ParseImageString(const char16_t* description, ImageDescription* out) override {
    // Starting the locals from the current fields means that a mask or fade the parser leaves
    // alone is written back unchanged.
    DWORD mask = out->mask;
    BYTE fade = out->fade;
    CGdiRenderer::ParseImageString(description, out->file, out->resource_type, out->source,
                                   out->corner, out->dest, mask, fade, out->hole, out->xtiled,
                                   out->ytiled, out->scale, out->scale_size);
    out->mask = mask;
    out->fade = fade;
  }
  void DrawColor(HDC dc, const RECT& rect, uint32_t argb) override {
    CGdiRenderer::DrawColor(dc, rect, argb, &target_);
  }
  void DrawGradient(HDC dc, const RECT& rect, uint32_t first, uint32_t second, int steps) override {
    CGdiRenderer::DrawGradient(dc, rect, first, second, steps);
  }
  void DrawLine(HDC dc, const RECT& line, int width, uint32_t argb, int style) override {
    CGdiRenderer::DrawLine(dc, line, width, argb, &target_, style);
  }
  void DrawRect(HDC dc, const RECT& rect, int width, uint32_t argb) override {
    CGdiRenderer::DrawRect(dc, rect, width, argb, &target_);
  }
  void DrawRoundRect(HDC dc, const RECT& rect, int width, int rx, int ry, uint32_t argb) override {
    CGdiRenderer::DrawRoundRect(dc, rect, width, rx, ry, argb);
  }
  bool DrawImageString(HDC dc, CPaintManagerUI* manager, const RECT& item, const RECT& paint,
                       const ThemeImageValue& image, const char16_t* modifier) override {
    // A null manager is passed on as a null host, which GdiPaintHost defines as having no manager.
    return CGdiRenderer::DrawImageString(dc, manager != nullptr ? manager->GetGdiHost() : nullptr,
                                         item, paint, image, modifier);
  }
  uint32_t AdjustColor(uint32_t argb, short h, short s, short l) override {
    return CGdiRenderer::AdjustColor(argb, h, s, l);
  }
  std::unique_ptr<ScopedGdiClip> GenerateClip(HDC dc, const RECT& rect) override {
    // The caller must hold the returned scope while it paints; a discarded result undoes the clip
    // at once.
    auto scope = std::make_unique<GdiClipScope>();
    CGdiClip::GenerateClip(dc, rect, scope->clip());
    return scope;
  }
  std::unique_ptr<ScopedGdiClip> GenerateRoundClip(HDC dc, const RECT& rect, const RECT& item,
                                                   int width, int height) override {
    auto scope = std::make_unique<GdiClipScope>();
    CGdiClip::GenerateRoundClip(dc, rect, item, width, height, scope->clip());
    return scope;
  }
  GdiImageRecord* LoadGdiImage(const GdiImageLoad& load) override {
    // Bytes in memory win over a name when both are set; with neither, the result is null.
    if (load.bytes != nullptr) {
      return CGdiRenderer::LoadImageFromMemory(load.bytes, load.size, load.scale, load.width,
                                               load.height, load.mask, load.mask_replacement,
                                               load.window_scale, load.premultiply_before_resize);
    }
    if (load.name == nullptr) return nullptr;
    return CGdiRenderer::LoadImage(CUiString(load.name), load.scale, load.width, load.height,
                                   load.mask, load.mask_replacement, load.window_scale,
                                   load.premultiply_before_resize);
  }
  void FreeGdiImage(GdiImageRecord* record) override { CGdiRenderer::FreeImage(record); }

 private:
  KeepAlphaTarget target_;
};

}  // namespace

void RegisterControlGdiHelpers() {
  // A function-local static keeps the registered pointer valid after the return, and a second call
  // registers the same object.
  static GdiHelpersAdapter adapter;
  SetControlGdiHelpers(&adapter);
}

}  // namespace UiLib
