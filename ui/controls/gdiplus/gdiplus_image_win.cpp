/*
 * Decodes a picture stream into a bottom-up DIB section and blends it onto device contexts. Load
 * has GDI+ decode the stream, CreateFromGdiplusBitmap picks a pixel format, makes the section and
 * fills it, and Attach derives the size and row layout the accessors report. AlphaBlend then
 * reaches the pixels through a memory DC that GetDC borrows from the shared cache and ReleaseDC
 * gives back. Live images are counted under g_lock, which decides when GDI+ stops.
 */
#include "ui/controls/gdiplus/gdiplus_image.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

// After the Windows headers, which GDI+ builds on.
#include <gdiplus.h>

namespace UiLib {

namespace {

namespace gp = Gdiplus::DllExports;

// The GDI+ token and the number of live images change together under this lock. A plain
// mutex object needs no Win32 call at static initialisation.
std::recursive_mutex g_lock;
ULONG_PTR g_token = 0;
int g_images = 0;

// Memory DCs shared by every image. Each slot is taken and refilled with one exchange, so a
// context is never handed to two images.
constexpr int kCachedDcs = 4;
std::atomic<HDC> g_dcs[kCachedDcs];

// Caller holds g_lock.
bool StartGdiplus() {
  if (g_token != 0) return true;
  Gdiplus::GdiplusStartupInput input(nullptr, FALSE, FALSE);
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  g_token = token;
  return true;
}

HDC TakeCachedDc() {
  for (auto& slot : g_dcs) {
    if (slot.load() == nullptr) continue;
    // Another thread may empty the slot between the load and the exchange; a null answer then
    // moves on to the next slot.
    if (HDC dc = slot.exchange(nullptr)) return dc;
  }
  return CreateCompatibleDC(nullptr);
}

// The newest context goes to slot 0 and pushes the others along; one pushed out is deleted.
void CacheDc(HDC dc) {
  // With slots A, B, null, null, caching N leaves N, A, B, null and stops at the first null taken
  // out.
  for (auto& slot : g_dcs) {
    dc = slot.exchange(dc);
    if (dc == nullptr) return;
  }
  DeleteDC(dc);
}

// The second byte of a GDI+ pixel format holds its bits per pixel: 24bppRGB is 0x21808, which
// gives 0x18, or 24.
int BitsPerPixel(Gdiplus::PixelFormat format) { return (format >> 8) & 0xFF; }

// Frees the GDI+ bitmap however the decode ends.
class GpBitmapOwner {
 public:
  GpBitmapOwner() = default;
  ~GpBitmapOwner() {
    if (p_ != nullptr) gp::GdipDisposeImage(p_);
  }
  GpBitmapOwner(const GpBitmapOwner&) = delete;
  GpBitmapOwner& operator=(const GpBitmapOwner&) = delete;
  Gdiplus::GpBitmap** out() { return &p_; }
  Gdiplus::GpBitmap* get() const { return p_; }

 private:
  Gdiplus::GpBitmap* p_ = nullptr;
};

}  // namespace

CImage::CImage() {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  // A failed start is not reported here; the image still counts, and Load tries the start again.
  StartGdiplus();
  ++g_images;
}

CImage::~CImage() {
  Destroy();
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  if (--g_images == 0 && g_token != 0) {
    Gdiplus::GdiplusShutdown(g_token);
    g_token = 0;
  }
}

bool CImage::IsGdiplusRunning() {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  return g_token != 0;
}

void CImage::Destroy() {
  if (bitmap_ == nullptr) return;
  HBITMAP bitmap = bitmap_;
  bitmap_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = pitch_ = 0;
  bpp_ = 0;
  is_dib_section_ = false;
  DeleteObject(bitmap);
}

HRESULT CImage::Load(IStream* stream) {
  {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!StartGdiplus()) return E_FAIL;
  }
  GpBitmapOwner source;
  if (gp::GdipCreateBitmapFromStream(stream, source.out()) != Gdiplus::Ok) return E_FAIL;
  return CreateFromGdiplusBitmap(source.get());
}

HRESULT CImage::CreateFromGdiplusBitmap(Gdiplus::GpBitmap* source) {
  Gdiplus::PixelFormat format = 0;
  gp::GdipGetImagePixelFormat(source, &format);
  // A format with the GDI flag keeps its layout, as 24bppRGB does; 48bppRGB lacks the flag and
  // becomes 32bppRGB. Alpha overrides both, so 32bppPARGB becomes 32bppARGB.
  Gdiplus::PixelFormat target = PixelFormat32bppRGB;
  int bpp = 32;
  if ((format & PixelFormatGDI) != 0) {
    target = format;
    bpp = BitsPerPixel(format);
  }
  if ((format & PixelFormatAlpha) != 0) {
    target = PixelFormat32bppARGB;
    bpp = 32;
  }
  UINT width = 0, height = 0;
  gp::GdipGetImageWidth(source, &width);
  gp::GdipGetImageHeight(source, &height);

  struct {
    BITMAPINFOHEADER header;
    // Room for the largest table, since CreateDIBSection reads one at 8 bits and below; it stays
    // zero until the palette is set further down.
    RGBQUAD colors[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = static_cast<LONG>(width);
  info.header.biHeight = static_cast<LONG>(height);  // bottom-up
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bpp);
  info.header.biCompression = BI_RGB;
  void* section_bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                     &section_bits, nullptr, 0);
  if (section == nullptr) return E_FAIL;
  Destroy();
  Attach(section, kBottomUp);
  // Attach clears has_alpha_, so the flag is set after it.
  if ((format & PixelFormatAlpha) != 0) has_alpha_ = true;

  if ((format & PixelFormatIndexed) != 0) {
    INT size = 0;
    gp::GdipGetImagePaletteSize(source, &size);
    // The size counts bytes, header and entries together. With size 0 the buffer still holds a
    // Count of 0, which ends in E_FAIL.
    std::unique_ptr<uint8_t[]> storage(
        new uint8_t[size > 0 ? size : sizeof(Gdiplus::ColorPalette)]);
    auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(storage.get());
    palette->Count = 0;
    if (size > 0) gp::GdipGetImagePalette(source, palette, size);
    if (palette->Count == 0 || palette->Count > 256) return E_FAIL;
    RGBQUAD quads[256];
    for (UINT i = 0; i < palette->Count; ++i) {
      const Gdiplus::ARGB c = palette->Entries[i];
      // ARGB 0xFF102030 becomes blue 0x30, green 0x20, red 0x10, the byte order of RGBQUAD.
      quads[i] = {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
    // SetDIBColorTable works on the section selected into the DC, hence the GetDC and ReleaseDC
    // pair.
    SetDIBColorTable(GetDC(), 0, palette->Count, quads);
    ReleaseDC();
  }

  if (target != format) {
    // GDI+ converts while it draws the source into a bitmap over the section's own rows.
    GpBitmapOwner wrapped;
    if (gp::GdipCreateBitmapFromScan0(width_, height_, pitch_, target, bits_, wrapped.out()) ==
        Gdiplus::Ok) {
      Gdiplus::GpGraphics* graphics = nullptr;
      if (gp::GdipGetImageGraphicsContext(wrapped.get(), &graphics) == Gdiplus::Ok) {
        gp::GdipDrawImageI(graphics, source, 0, 0);
        gp::GdipDeleteGraphics(graphics);
      }
    }
    return S_OK;
  }

  Gdiplus::BitmapData locked{};
  const Gdiplus::GpRect all(0, 0, width_, height_);
  if (gp::GdipBitmapLockBits(source, &all, Gdiplus::ImageLockModeRead, format, &locked) !=
      Gdiplus::Ok) {
    return E_OUTOFMEMORY;
  }
  // Rows are copied one at a time because pitch_ is negative and may differ from Stride. Rounding
  // up covers part bytes: 10 pixels at 1 bit take 2 bytes.
  const size_t row_bytes = (static_cast<size_t>(bpp_) * width_ + 7) / 8;
  for (int y = 0; y < height_; ++y) {
    memcpy(bits_ + static_cast<ptrdiff_t>(y) * pitch_,
           static_cast<const uint8_t*>(locked.Scan0) + static_cast<ptrdiff_t>(y) * locked.Stride,
           row_bytes);
  }
  gp::GdipBitmapUnlockBits(source, &locked);
  return S_OK;
}

void CImage::Attach(HBITMAP bitmap, Orientation orientation) {
  bitmap_ = bitmap;
  DIBSECTION section{};
  if (GetObjectW(bitmap, sizeof(section), &section) != sizeof(section)) {
    BITMAP plain{};
    GetObjectW(bitmap, sizeof(plain), &plain);
    width_ = plain.bmWidth;
    height_ = plain.bmHeight;
    bpp_ = plain.bmBitsPixel;
    bits_ = nullptr;
    pitch_ = 0;
    is_dib_section_ = false;
  } else {
    width_ = section.dsBmih.biWidth;
    height_ = std::abs(section.dsBmih.biHeight);
    bpp_ = section.dsBmih.biBitCount;
    bits_ = static_cast<uint8_t*>(section.dsBm.bmBits);
    is_dib_section_ = true;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, so 16 bytes.
    pitch_ = ((bpp_ * width_ + 31) / 32) * 4;
    if (orientation == kFromHeader) {
      orientation = section.dsBmih.biHeight <= 0 ? kTopDown : kBottomUp;
    }
    if (orientation == kBottomUp) {
      // Bottom-up storage keeps the top row last. With height 3 and pitch 16, bits_ moves on 32
      // bytes and pitch_ becomes -16, so row 2 is back at the start.
      bits_ += static_cast<ptrdiff_t>(height_ - 1) * pitch_;
      pitch_ = -pitch_;
    }
  }
  transparent_color_ = -1;
  has_alpha_ = false;
}

uint8_t* CImage::GetPixelAddress(int x, int y) const {
  if (bits_ == nullptr) return nullptr;
  // Below 8 bits a byte holds several pixels: at 4 bits, x = 3 gives byte 1, shared by pixels 2
  // and 3.
  return bits_ + static_cast<ptrdiff_t>(y) * pitch_ + static_cast<ptrdiff_t>(x) * bpp_ / 8;
}

HDC CImage::GetDC() const {
  ++dc_uses_;
  if (dc_ == nullptr) {
    dc_ = TakeCachedDc();
    previous_bitmap_ = SelectObject(dc_, bitmap_);
  }
  return dc_;
}

void CImage::ReleaseDC() const {
  if (--dc_uses_ != 0) return;
  // The bitmap leaves the DC before the DC goes to the cache, since another image may take it at
  // once and GDI allows a bitmap in one DC at a time.
  SelectObject(dc_, previous_bitmap_);
  previous_bitmap_ = nullptr;
  CacheDc(dc_);
  dc_ = nullptr;
}

BOOL CImage::AlphaBlend(HDC dest, int x, int y, int width, int height, int src_x, int src_y,
                        int src_width, int src_height) const {
  BLENDFUNCTION blend{};
  blend.BlendOp = AC_SRC_OVER;
  blend.SourceConstantAlpha = 255;
  blend.AlphaFormat = has_alpha_ ? AC_SRC_ALPHA : 0;
  HDC source = GetDC();
  const BOOL drawn =
      ::AlphaBlend(dest, x, y, width, height, source, src_x, src_y, src_width, src_height, blend);
  ReleaseDC();
  return drawn;
}

}  // namespace UiLib
