// The GDI drawing functions and the image-description parser that the control base calls:
// the drawing layer's GDI helpers install theirs at start-up. Until one is installed, the
// device-context paint steps draw nothing and no image description can be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/win32.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

class CPaintManagerUI;
struct GdiImageRecord;

// One image description, read into values the caller has set to its defaults.
struct ImageDescription {
  CUiString file;
  CUiString resource_type;
  RECT source{0, 0, 0, 0};
  RECT corner{0, 0, 0, 0};
  RECT dest{0, 0, 0, 0};
  uint32_t mask = 0;
  uint8_t fade = 255;
  bool hole = false;
  bool xtiled = false;
  bool ytiled = false;
  bool scale = true;
  SIZE scale_size{0, 0};
};

// Undoes a narrowed device-context clip when destroyed.
class ScopedGdiClip {
 public:
  virtual ~ScopedGdiClip() = default;
  // Painting that must escape the narrowed clip: the earlier clip, then the narrowed one again.
  virtual void UseOldClipBegin(HDC dc) = 0;
  virtual void UseOldClipEnd(HDC dc) = 0;
};

// Where a GDI image comes from and the size it is loaded at.
struct GdiImageLoad {
  // A file read by name through the resource lookup, or, with bytes, an image already in
  // memory (a module resource, which has no DPI variants).
  const char16_t* name = nullptr;
  const void* bytes = nullptr;
  size_t size = 0;
  // A pixel equal to the mask (0xAARRGGBB) becomes the replacement, 0 = transparent.
  uint32_t mask = 0;
  uint32_t mask_replacement = 0;
  // Without scale the natural size; with scale and both sizes, width x height; else the
  // window scale (0 while the window has none: the screen's).
  bool scale = true;
  int width = 0;
  int height = 0;
  float window_scale = 0.0f;
  bool premultiply_before_resize = true;
};

class ControlGdiHelpers {
 public:
  virtual ~ControlGdiHelpers() = default;
  // The canvas parser: a "corner" entry always switches scale off.
  virtual void ParseImageString(const char16_t* description, ImageDescription* out) = 0;
  virtual void DrawColor(HDC dc, const RECT& rect, uint32_t argb) = 0;
  // From `first` at the top to `second` at the bottom.
  virtual void DrawGradient(HDC dc, const RECT& rect, uint32_t first, uint32_t second,
                            int steps) = 0;
  // A line from (left, top) to (right, bottom).
  virtual void DrawLine(HDC dc, const RECT& line, int width, uint32_t argb, int style) = 0;
  virtual void DrawRect(HDC dc, const RECT& rect, int width, uint32_t argb) = 0;
  virtual void DrawRoundRect(HDC dc, const RECT& rect, int width, int rx, int ry,
                             uint32_t argb) = 0;
  virtual bool DrawImageString(HDC dc, CPaintManagerUI* manager, const RECT& item,
                               const RECT& paint, const ThemeImageValue& image,
                               const char16_t* modifier) = 0;
  virtual uint32_t AdjustColor(uint32_t argb, short h, short s, short l) = 0;
  // Narrows the clip to `rect`.
  virtual std::unique_ptr<ScopedGdiClip> GenerateClip(HDC dc, const RECT& rect) = 0;
  // Narrows the clip to `rect` and to `item` rounded by width and height.
  virtual std::unique_ptr<ScopedGdiClip> GenerateRoundClip(HDC dc, const RECT& rect,
                                                           const RECT& item, int width,
                                                           int height) = 0;
  // A GDI image owned by the caller until FreeGdiImage; null when it cannot be loaded or these
  // helpers load none.
  virtual GdiImageRecord* LoadGdiImage(const GdiImageLoad& load) { return nullptr; }
  virtual void FreeGdiImage(GdiImageRecord* record) {}
};

// Not owned; null removes it.
void SetControlGdiHelpers(ControlGdiHelpers* helpers);
ControlGdiHelpers* GetControlGdiHelpers();

}  // namespace UiLib
