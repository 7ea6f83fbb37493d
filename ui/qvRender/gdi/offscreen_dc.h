// Offscreen GDI surfaces: the paint manager's memory device context with a 32-bit top-down
// DIB section, and the scoped surface that blends only what GDI drew at a given opacity.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace UiLib {

// A 32-bit top-down DIB section made on the screen's device context; *pixels receives its
// bits. Null (and *pixels null) for a size that is not positive or when creation fails.
HBITMAP CreateTopDownDIB32(int width, int height, void** pixels);

class COffscreenDC {
 public:
  // Creation failures are not checked: the object then holds a null bitmap.
  COffscreenDC(HDC reference, int width, int height);
  ~COffscreenDC();
  COffscreenDC(const COffscreenDC&) = delete;
  COffscreenDC& operator=(const COffscreenDC&) = delete;

  HDC GetDC() const { return dc_; }
  HBITMAP GetBitmap() const { return bitmap_; }
  void* GetPixels() const { return pixels_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  // False when the size is unchanged, or when the new bitmap cannot be made (the old one is
  // gone then and the device context has none selected).
  bool Resize(int width, int height);

 private:
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  void* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int bit_count_ = 32;
};

// Collects what GDI draws into rc (in the target's coordinates) and, when destroyed, blends
// exactly the pixels GDI wrote onto the target with the given opacity. It relies on GDI
// writing alpha 0 into every pixel it paints in a 32-bit bitmap. The caller keeps rc alive
// for the object's life.
class OpacityDC {
 public:
  // The target's pen and brush move into the surface (the target gets stock objects
  // meanwhile; its font stays); with copyBackground the target's pixels under rc are copied in
  // first, for drawing that reads the destination. The surface's DC and bitmap are the
  // thread's, kept from one surface to the next.
  OpacityDC(HDC target, const RECT& rc, int opacity, bool copyBackground);
  virtual ~OpacityDC();
  OpacityDC(const OpacityDC&) = delete;
  OpacityDC& operator=(const OpacityDC&) = delete;

  // Null when the surface could not be made, so GDI calls on it fail harmlessly.
  HDC GetDC() const { return dc_; }

 private:
  HDC target_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;  // only when the surface has a bitmap of its own
  uint8_t* pixels_ = nullptr;
  int stride_ = 0;  // pixels a row
  int opacity_ = 255;
  const RECT* rect_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool copy_background_ = false;
  HGDIOBJ target_pen_ = nullptr;
  HGDIOBJ target_brush_ = nullptr;
  HGDIOBJ previous_bitmap_ = nullptr;
};

}  // namespace UiLib
