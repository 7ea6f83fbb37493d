/*
 * Loads images into records that hold a DIB section, and paints them on a device context. Loading
 * from a resource or from memory ends in one helper that decodes, creates the bitmap and copies
 * the pixels; the record is released through FreeImage. Painting an image string runs its
 * description through a reader, gets each named image from the host and hands it to DrawImage.
 * That either copies the dirty part one to one or cuts the image into a nine-grid, whose pieces
 * are skipped when they miss the dirty rectangle.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/qvRender/gdi/detail/msimg32_win.h"
#include "ui/qvRender/gdi/gdi_image_pixels.h"
#include "ui/qvRender/gdi/gdi_renderer.h"
#include "ui/qvRender/gdi/gdi_resource_reader.h"
#include "ui/qvRender/gdi/image_description.h"
#include "ui/qvRender/gdi/offscreen_dc.h"

namespace UiLib {

namespace {

DescriptionRect ToDescription(const RECT& rc) { return {rc.left, rc.top, rc.right, rc.bottom}; }
RECT ToRect(const DescriptionRect& rc) { return {rc.left, rc.top, rc.right, rc.bottom}; }

// True means the image was found, even if nothing was painted because the destination lies
// outside. False means that no file is named or that the host could not supply it.
bool DrawOneImage(HDC dc, GdiPaintHost* host, const RECT& item, const RECT& paint,
                  const ImageDescription& d) {
  if (d.file.IsEmpty()) return false;
  const GdiImageRecord* record = host->GetImage(d.file);
  // The host is asked for a loaded record first, by file name alone. The mask and scale settings
  // of the description are passed on only when the image has to be added.
  if (record == nullptr) {
    record = host->AddImage(d.file, d.resType, d.mask, d.maskReplacement, d.scale, d.scaleWidth,
                            d.scaleHeight);
  }
  if (record == nullptr) return false;
  RECT source = ToRect(d.source);
  // An all-zero source stands for the whole image.
  if (source.left == 0 && source.top == 0 && source.right == 0 && source.bottom == 0) {
    source.right = record->width;
    source.bottom = record->height;
  }
  // A source reaching past the image is cut to it: 0 to 150 on an image 100 wide reads 0 to 100,
  // stretched over the same destination.
  if (source.right > record->width) source.right = record->width;
  if (source.bottom > record->height) source.bottom = record->height;
  const RECT dest = ToRect(d.dest);
  RECT overlap = {};
  // The destination must meet the item and, separately, the dirty rectangle. The overlap itself is
  // not used, so the destination is not cut to the item here.
  if (IntersectRect(&overlap, &dest, &item) && IntersectRect(&overlap, &dest, &paint)) {
    CGdiRenderer::DrawImage(dc, record->bitmap, dest, paint, source, ToRect(d.corner),
                            record->alpha, d.fade, d.hole, d.xTiled, d.yTiled);
  }
  return true;
}

// Draws one piece of the nine-grid, stretched from the source part to the destination.
class PieceBlitter {
 public:
  PieceBlitter(HDC dc, HDC mem, const RECT& paint, bool opaque, BYTE fade)
      : dc_(dc), mem_(mem), paint_(paint), opaque_(opaque), fade_(fade) {}

  bool Touches(const RECT& dest) const {
    RECT overlap = {};
    return IntersectRect(&overlap, &dest, &paint_) != FALSE;
  }

  void Blit(const RECT& d, int sx, int sy, int sw, int sh) const {
    const int dw = d.right - d.left;
    const int dh = d.bottom - d.top;
    // A negative extent would mirror the piece or fail the blend.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    // StretchBlt ignores alpha, so it serves only images that are opaque and unfaded. The blend
    // applies fade on top of each pixel's own alpha, and AC_SRC_ALPHA expects colours already
    // premultiplied, as the decoder delivers them.
    if (opaque_) {
      StretchBlt(dc_, d.left, d.top, dw, dh, mem_, sx, sy, sw, sh, SRCCOPY);
    } else {
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, fade_, AC_SRC_ALPHA};
      detail::ImageAlphaBlend()(dc_, d.left, d.top, dw, dh, mem_, sx, sy, sw, sh, blend);
    }
  }

  // A piece drawn whole when it touches the dirty rectangle.
  void Piece(const RECT& d, int sx, int sy, int sw, int sh) const {
    if (Touches(d)) Blit(d, sx, sy, sw, sh);
  }

 private:
  // Both contexts are borrowed; DrawImage creates and deletes the memory one, and the blitter must
  // not outlive that call.
  HDC dc_;
  HDC mem_;
  RECT paint_;
  bool opaque_;
  BYTE fade_;
};

// Fills the area inside the corners, by stretching or by repeating the source part along one or
// both axes. The dirty rectangle is tested once for the whole area, and the tiles then go straight
// to Blit.
void DrawCentre(const PieceBlitter& blit, const RECT& d, int sx, int sy, int sw, int sh,
                bool xTiled, bool yTiled) {
  if (!blit.Touches(d)) return;
  const int dw = d.right - d.left;
  const int dh = d.bottom - d.top;
  if (!xTiled && !yTiled) {
    blit.Blit(d, sx, sy, sw, sh);
    return;
  }
  // Corners that use up the whole source leave sw or sh at 0, which would divide by zero in the
  // tile counts below.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  if (xTiled && yTiled) {
    // The count is rounded up so a partial tile covers the rest: 100 pixels with tiles of 30 give
    // (100 + 29) / 30 = 4 columns.
    const int columns = (dw + sw - 1) / sw;
    const int rows = (dh + sh - 1) / sh;
    for (int j = 0; j < rows; ++j) {
      const int top = d.top + j * sh;
      const int h = std::min(sh, d.bottom - top);
      for (int i = 0; i < columns; ++i) {
        const int left = d.left + i * sw;
        // The last tile is cut in source and destination alike, so it keeps its scale. With the
        // numbers above it starts at 90 and is 10 wide.
        const int w = std::min(sw, d.right - left);
        blit.Blit({left, top, left + w, top + h}, sx, sy, w, h);
      }
    }
  } else if (xTiled) {
    // Tiles repeat across at their natural width, while each is stretched from sh to the full
    // height of the area.
    const int columns = (dw + sw - 1) / sw;
    for (int i = 0; i < columns; ++i) {
      const int left = d.left + i * sw;
      const int w = std::min(sw, d.right - left);
      blit.Blit({left, d.top, left + w, d.bottom}, sx, sy, w, sh);
    }
  } else {
    // The same with the axes exchanged: natural height for each row, full width stretched from sw.
    const int rows = (dh + sh - 1) / sh;
    for (int j = 0; j < rows; ++j) {
      const int top = d.top + j * sh;
      const int h = std::min(sh, d.bottom - top);
      blit.Blit({d.left, top, d.right, top + h}, sx, sy, sw, h);
    }
  }
}

// The caller owns the returned record. Null means that the pixels could not be decoded or the
// bitmap could not be created.
GdiImageRecord* MakeImageRecord(const uint8_t* bytes, size_t size, float variant, bool scale,
                                int width, int height, DWORD mask, DWORD maskReplacement,
                                float windowScale, bool premultiplyBeforeResize) {
  GdiImageRequest request;
  request.scale = scale;
  request.width = width;
  request.height = height;
  request.mask = mask;
  request.maskReplacement = maskReplacement;
  request.windowScale = windowScale;
  request.variantScale = variant;
  request.premultiplyBeforeResize = premultiplyBeforeResize;
  GdiImagePixels pixels;
  // Decoding comes before the bitmap is made, so a failure here leaves no GDI handle to release.
  if (!DecodeGdiImagePixels(bytes, size, request, &pixels)) return nullptr;
  void* bits = nullptr;
  HBITMAP bitmap = CreateTopDownDIB32(pixels.width, pixels.height, &bits);
  if (bitmap == nullptr) return nullptr;
  // Rows of 32-bit pixels need no padding and both sides are top-down, so one copy moves the whole
  // image.
  std::memcpy(bits, pixels.bgra.data(), pixels.bgra.size() * sizeof(uint32_t));
  auto* record = new GdiImageRecord;
  record->bitmap = bitmap;
  record->width = pixels.width;
  record->height = pixels.height;
  record->alpha = pixels.alpha;
  return record;
}

}  // namespace

GdiImageRecord* CGdiRenderer::LoadImage(const CUiString& name, bool scale, int width, int height,
                                        DWORD mask, DWORD maskReplacement, float windowScale,
                                        bool premultiplyBeforeResize) {
  std::vector<uint8_t> bytes;
  float variant = 1.0f;
  // The reader reports the scale of the file it picked, which GdiImageTargetSize later divides out
  // of the natural size.
  if (!ReadGdiResource(name, windowScale, &bytes, &variant)) return nullptr;
  return MakeImageRecord(bytes.data(), bytes.size(), variant, scale, width, height, mask,
                         maskReplacement, windowScale, premultiplyBeforeResize);
}

GdiImageRecord* CGdiRenderer::LoadImageFromMemory(const void* bytes, size_t size, bool scale,
                                                  int width, int height, DWORD mask,
                                                  DWORD maskReplacement, float windowScale,
                                                  bool premultiplyBeforeResize) {
  if (bytes == nullptr || size == 0) return nullptr;
  // Bytes from memory belong to no scaled variant, so their natural size counts as 1x.
  return MakeImageRecord(static_cast<const uint8_t*>(bytes), size, 1.0f, scale, width, height, mask,
                         maskReplacement, windowScale, premultiplyBeforeResize);
}

// Accepts null. The bitmap must not be selected into a device context at this point, or
// DeleteObject fails; DrawImage takes it out again before it returns.
void CGdiRenderer::FreeImage(GdiImageRecord* record) {
  if (record == nullptr) return;
  if (record->bitmap != nullptr) DeleteObject(record->bitmap);
  delete record;
}

// Paints the source part s of the bitmap over rc. The fields of c are thicknesses of the left,
// top, right and bottom borders, not coordinates. Corners keep their size, edges stretch along one
// axis and the centre stretches or tiles.
void CGdiRenderer::DrawImage(HDC dc, HBITMAP bitmap, const RECT& rc, const RECT& paint,
                             const RECT& s, const RECT& c, bool alphaChannel, BYTE fade, bool hole,
                             bool xTiled, bool yTiled) {
  if (bitmap == nullptr) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(mem, bitmap);
  // HALFTONE averages source pixels when StretchBlt shrinks a piece. The mode belongs to the
  // caller's context, so the old one is put back at the end.
  const int old_mode = SetStretchBltMode(dc, HALFTONE);
  const int sw = s.right - s.left;
  const int sh = s.bottom - s.top;
  // Either per-pixel alpha or a fade below 255 sends every piece through the blend.
  const bool opaque = !alphaChannel && fade == 255;
  const bool no_corners = c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0;
  if (opaque && no_corners && rc.right - rc.left == sw && rc.bottom - rc.top == sh) {
    // Unscaled: only the dirty part is copied.
    RECT part = {};
    if (IntersectRect(&part, &rc, &paint)) {
      // The source start moves by as much as the dirty part is inset: with rc.left 10, s.left 5
      // and part.left 30, copying starts at source x 25.
      BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, mem,
             s.left + part.left - rc.left, s.top + part.top - rc.top, SRCCOPY);
    }
  } else {
    const PieceBlitter blit(dc, mem, paint, opaque, fade);
    // The source left between the borders: 30 wide with borders of 10 and 10 leaves 10. Borders
    // wider than the source make it negative, and Blit then skips the centre and the edges along
    // that axis.
    const int mw = sw - c.left - c.right;
    const int mh = sh - c.top - c.bottom;
    // A hole leaves out the centre only; the border pieces below are still drawn.
    if (!hole) {
      DrawCentre(blit, {rc.left + c.left, rc.top + c.top, rc.right - c.right, rc.bottom - c.bottom},
                 s.left + c.left, s.top + c.top, mw, mh, xTiled, yTiled);
    }
    // Corners have the same extent in source and destination, so they are not scaled.
    if (c.left > 0 && c.top > 0) {
      blit.Piece({rc.left, rc.top, rc.left + c.left, rc.top + c.top}, s.left, s.top, c.left, c.top);
    }
    // The top edge keeps its height and stretches from mw to the width between the corners; the
    // tiling flags do not affect edges.
    if (c.top > 0) {
      blit.Piece({rc.left + c.left, rc.top, rc.right - c.right, rc.top + c.top}, s.left + c.left,
                 s.top, mw, c.top);
    }
    if (c.right > 0 && c.top > 0) {
      blit.Piece({rc.right - c.right, rc.top, rc.right, rc.top + c.top}, s.right - c.right, s.top,
                 c.right, c.top);
    }
    // Side edges keep their width and stretch from mh to the height between the top and bottom
    // borders.
    if (c.left > 0) {
      blit.Piece({rc.left, rc.top + c.top, rc.left + c.left, rc.bottom - c.bottom}, s.left,
                 s.top + c.top, c.left, mh);
    }
    if (c.right > 0) {
      blit.Piece({rc.right - c.right, rc.top + c.top, rc.right, rc.bottom - c.bottom},
                 s.right - c.right, s.top + c.top, c.right, mh);
    }
    if (c.left > 0 && c.bottom > 0) {
      blit.Piece({rc.left, rc.bottom - c.bottom, rc.left + c.left, rc.bottom}, s.left,
                 s.bottom - c.bottom, c.left, c.bottom);
    }
    if (c.bottom > 0) {
      blit.Piece({rc.left + c.left, rc.bottom - c.bottom, rc.right - c.right, rc.bottom},
                 s.left + c.left, s.bottom - c.bottom, mw, c.bottom);
    }
    if (c.right > 0 && c.bottom > 0) {
      blit.Piece({rc.right - c.right, rc.bottom - c.bottom, rc.right, rc.bottom}, s.right - c.right,
                 s.bottom - c.bottom, c.right, c.bottom);
    }
  }
  SetStretchBltMode(dc, old_mode);
  // The bitmap has to leave the memory context before that is deleted, since it lives on in its
  // record and is selected again at the next paint.
  SelectObject(mem, previous);
  DeleteDC(mem);
}

// False only for a missing context or host. An image that cannot be loaded still gives true,
// because the callback drops the result of DrawOneImage.
bool CGdiRenderer::DrawImageString(HDC dc, GdiPaintHost* host, const RECT& item, const RECT& paint,
                                   const ThemeImageValue& image, const char16_t* modifier) {
  if (dc == nullptr || host == nullptr) return false;
  // Held in a local so that the pointer from GetData stays valid while the reader works on it.
  const CUiString text = image.GetImage();
  ImageDescriptionReader reader(ToDescription(item), text.GetData());
  const auto draw = [&](const ImageDescription& d) { DrawOneImage(dc, host, item, paint, d); };
  reader.Read(text.GetData(), draw);
  // The modifier goes through the same reader after the image's own text, so it works on the state
  // that text left behind. What the reader holds after both is drawn last.
  if (modifier != nullptr) reader.Read(modifier, draw);
  draw(reader.State());
  return true;
}

// All parameters but the description are both input and output. They are copied into d before
// parsing and back afterwards, so a value the parser does not touch returns as the caller set it.
// A mask replacement has no parameter here and is not handed back.
void CGdiRenderer::ParseImageString(const char16_t* description, CUiString& file,
                                    CUiString& resType, RECT& source, RECT& corner, RECT& dest,
                                    DWORD& mask, BYTE& fade, bool& hole, bool& xTiled, bool& yTiled,
                                    bool& scale, SIZE& scaleSize) {
  ImageDescription d;
  d.file = file;
  d.resType = resType;
  d.source = ToDescription(source);
  d.corner = ToDescription(corner);
  d.dest = ToDescription(dest);
  d.mask = mask;
  d.fade = fade;
  d.hole = hole;
  d.xTiled = xTiled;
  d.yTiled = yTiled;
  d.scale = scale;
  d.scaleWidth = scaleSize.cx;
  d.scaleHeight = scaleSize.cy;
  ParseImageDescription(description, &d);
  file = d.file;
  resType = d.resType;
  source = ToRect(d.source);
  corner = ToRect(d.corner);
  dest = ToRect(d.dest);
  mask = d.mask;
  fade = d.fade;
  hole = d.hole;
  xTiled = d.xTiled;
  yTiled = d.yTiled;
  scale = d.scale;
  scaleSize = {d.scaleWidth, d.scaleHeight};
}

}  // namespace UiLib
