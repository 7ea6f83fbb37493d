// A bitmap held as a GDI DIB section: decoded by GDI+ from a stream and drawn with AlphaBlend.
// GDI+ runs while at least one image exists; the last image shuts it down. The memory device
// contexts the images select themselves into come from a small cache shared by all images.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace Gdiplus {
class GpBitmap;
}

namespace UiLib {

class CImage {
 public:
  // Starts GDI+ when it is not running.
  CImage();
  // The last image shuts GDI+ down.
  virtual ~CImage();
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  // Decodes the stream (any format GDI+ reads) into a new DIB section. E_FAIL when GDI+
  // cannot run, the stream does not decode or the section cannot be made; E_OUTOFMEMORY when
  // the decoded pixels cannot be locked. A held bitmap is replaced once the new section exists.
  HRESULT Load(IStream* stream);
  // The image's pixels over the destination with per-pixel alpha when the image has alpha
  // (its colours must then be premultiplied), else opaque. The Win32 answer.
  BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, int src_x, int src_y,
                  int src_width, int src_height) const;

  // The image selected into a memory DC; every GetDC is matched by one ReleaseDC.
  HDC GetDC() const;
  void ReleaseDC() const;

  bool IsNull() const { return bitmap_ == nullptr; }
  HBITMAP GetBitmap() const { return bitmap_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  // Bytes from one row to the next; negative for a bottom-up bitmap.
  int GetPitch() const { return pitch_; }
  int GetBPP() const { return bpp_; }
  bool IsDIBSection() const { return is_dib_section_; }
  bool HasAlpha() const { return has_alpha_; }
  // -1: no colour is transparent.
  int GetTransparentColor() const { return transparent_color_; }
  // The first byte of row `y` (top row 0); null for a device-dependent bitmap.
  uint8_t* GetPixelAddress(int x, int y) const;

  // Whether GDI+ is running now (for the start-up count's tests).
  static bool IsGdiplusRunning();

 private:
  enum Orientation { kFromHeader = 0, kTopDown = 1, kBottomUp = 2 };

  HRESULT CreateFromGdiplusBitmap(Gdiplus::GpBitmap* source);
  void Attach(HBITMAP bitmap, Orientation orientation);
  void Destroy();

  HBITMAP bitmap_ = nullptr;
  uint8_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int pitch_ = 0;
  uint16_t bpp_ = 0;
  bool is_dib_section_ = false;
  bool has_alpha_ = false;
  int transparent_color_ = -1;
  mutable HDC dc_ = nullptr;
  mutable int dc_uses_ = 0;
  mutable HGDIOBJ previous_bitmap_ = nullptr;
};

}  // namespace UiLib
