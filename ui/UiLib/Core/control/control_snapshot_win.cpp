/*
 * Paints a control off screen and keeps the result as a snapshot. A temporary DIB the size of the
 * window's client area receives the painting, through the canvas or through GDI. The control's
 * rectangle is then copied into the bitmap of its snapshot device context and, on request, into a
 * GDI+ image. The snapshot handles belong to the control, and ReleaseSnapshot gives them up. GDI+
 * must have been started before a snapshot with colour is requested.
 */
#include <vector>

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/qvRender/dib_section.h"
// After the Windows headers, which GDI+ builds on.
#include <gdiplus.h>

namespace UiLib {

namespace {

namespace gp = Gdiplus::DllExports;

// A memory device context with a top-down 32-bit DIB selected, released on destruction.
class MemoryDib {
 public:
  MemoryDib(int width, int height) : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_ == nullptr) return;
    bitmap_ = CreateTopDownDIBSection(dc_, width, height, 32, &bits_);
    if (bitmap_ != nullptr) old_ = SelectObject(dc_, bitmap_);
  }
  ~MemoryDib() {
    // A bitmap cannot be deleted while a device context holds it, so the old one is selected back
    // first.
    if (old_ != nullptr) SelectObject(dc_, old_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  MemoryDib(const MemoryDib&) = delete;
  MemoryDib& operator=(const MemoryDib&) = delete;

  bool ok() const { return bitmap_ != nullptr && bits_ != nullptr; }
  HDC dc() const { return dc_; }
  uint32_t* pixels() const { return static_cast<uint32_t*>(bits_); }

 private:
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

qvr::Canvas::Ptr CanvasOver(uint32_t* pixels, int width, int height) {
  return qvr::Canvas::MakeRasterDirect(
      {width, height, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, pixels,
      size_t(width) * 4);
}

// Premultiplied to straight alpha; alpha 0 counts as 255.
uint32_t Unpremultiply(uint32_t px) {
  const uint32_t a = px >> 24;
  const uint32_t d = a == 0 ? 255 : a;
  uint32_t out = a << 24;
  for (int shift : {16, 8, 0}) {
    const uint32_t c = (px >> shift) & 0xFF;
    // For 0x80402010 alpha is 128 and the channels become 127, 63 and 31, giving 0x807F3F1F. The
    // cap matters when a channel exceeds alpha: 200 at alpha 100 gives 510, which would spill into
    // the next channel.
    out |= std::min<uint32_t>(255, c * 255 / d) << shift;
  }
  return out;
}

}  // namespace

qvr::Canvas::Ptr CControlUI::CreateCanvasForDC(HDC dc) {
  if (dc == nullptr) return nullptr;
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  BITMAP bm{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof bm, &bm) != sizeof bm) return nullptr;
  // bmBits is null for a device-dependent bitmap; only a DIB section has memory the canvas can
  // draw into.
  if (bm.bmBits == nullptr || bm.bmBitsPixel != 32) return nullptr;
  auto canvas = qvr::Canvas::MakeRasterDirect(
      {bm.bmWidth, bm.bmHeight, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, bm.bmBits,
      size_t(bm.bmWidthBytes));
  XFORM xf;
  if (GetWorldTransform(dc, &xf)) {
    // GDI computes x' = eM11*x + eM21*y + eDx, so the matrix takes eM21 before eM12.
    canvas->setMatrix(
        qvr::Matrix::MakeAll(xf.eM11, xf.eM21, xf.eDx, xf.eM12, xf.eM22, xf.eDy, 0, 0, 1));
  }
  RECT clip;
  // The clip box comes back in logical coordinates, so the matrix has to be set before it is
  // applied. A complex region is reduced to its bounding box.
  if (GetClipBox(dc, &clip) == ERROR) return nullptr;
  canvas->clipRect(clip, qvr::ClipOp::kIntersect);
  return canvas;
}

void CControlUI::RenderToBitmap(bool keep_color) {
  if (manager_ == nullptr) return;
  HWND window = manager_->GetPaintWindow();
  if (window == nullptr || !IsWindow(window)) return;
  RECT client;
  GetClientRect(window, &client);
  const int cw = client.right - client.left;
  const int ch = client.bottom - client.top;
  if (cw <= 0 || ch <= 0) return;
  // The frame covers the whole client area because item_ is in client coordinates, so painting
  // needs no offset.
  MemoryDib frame(cw, ch);
  if (!frame.ok()) return;

  if (SupportsCanvasDraw()) {
    Draw(ComptibleRenderContext(CanvasOver(frame.pixels(), cw, ch), client, frame.dc()));
  } else {
    DoPaint(frame.dc(), client);
  }
  // GDI may batch its drawing; the flush completes it before the pixels are read directly.
  GdiFlush();
  // Adding 0xFF000000 saturates alpha and leaves the colours alone: 0x40102030 becomes 0xFF102030.
  if (!keep_color) CanvasOver(frame.pixels(), cw, ch)->drawColor(0xFF000000, qvr::BlendMode::kPlus);

  const int w = item_.right - item_.left;
  const int h = item_.bottom - item_.top;
  if (snapshot_dc_ == nullptr) snapshot_dc_ = CreateCompatibleDC(nullptr);
  if (snapshot_dc_ == nullptr) return;
  void* bits = nullptr;
  HBITMAP fresh = CreateTopDownDIBSection(snapshot_dc_, w, h, 32, &bits);
  if (fresh != nullptr) {
    HGDIOBJ replaced = SelectObject(snapshot_dc_, fresh);
    // Only the first bitmap replaced is the device context's own; later ones are earlier
    // snapshots, free to be deleted once `fresh` has taken their place.
    if (snapshot_original_bitmap_ == nullptr) snapshot_original_bitmap_ = replaced;
    if (snapshot_bitmap_ != nullptr) DeleteObject(snapshot_bitmap_);
    snapshot_bitmap_ = fresh;
    BitBlt(snapshot_dc_, 0, 0, w, h, frame.dc(), item_.left, item_.top, SRCCOPY);
  }

  if (!keep_color) return;
  if (snapshot_image_ != nullptr) {
    gp::GdipDisposeImage(static_cast<Gdiplus::GpImage*>(snapshot_image_));
    snapshot_image_ = nullptr;
  }
  Gdiplus::GpBitmap* image = nullptr;
  // With no stride and no buffer given, GDI+ allocates the pixels itself. The copy below starts at
  // 1, so row 0 and column 0 are never set.
  if (gp::GdipCreateBitmapFromScan0(w + 1, h + 1, 0, PixelFormat32bppARGB, nullptr, &image) !=
      Gdiplus::Ok) {
    return;
  }
  snapshot_image_ = image;
  for (int i = 1; i <= h; ++i) {
    for (int j = 1; j <= w; ++j) {
      const int x = item_.left + j - 1;
      const int y = item_.top + i - 1;
      // The control may reach past the window's client area.
      if (x < 0 || y < 0 || x >= cw || y >= ch) return;
      gp::GdipBitmapSetPixel(image, j, i, Unpremultiply(frame.pixels()[size_t(y) * cw + x]));
    }
  }
}

void CControlUI::ReleaseSnapshot() {
  if (snapshot_dc_ != nullptr) {
    // The order matters: the snapshot bitmap has to leave the device context before it can be
    // deleted below.
    if (snapshot_original_bitmap_ != nullptr) SelectObject(snapshot_dc_, snapshot_original_bitmap_);
    DeleteDC(snapshot_dc_);
    snapshot_dc_ = nullptr;
  }
  if (snapshot_bitmap_ != nullptr) {
    DeleteObject(snapshot_bitmap_);
    snapshot_bitmap_ = nullptr;
  }
  if (snapshot_image_ != nullptr) {
    gp::GdipDisposeImage(static_cast<Gdiplus::GpImage*>(snapshot_image_));
    snapshot_image_ = nullptr;
  }
}

}  // namespace UiLib
