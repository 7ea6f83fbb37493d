// An image loaded for GDI drawing, and what the drawing functions ask of the window's paint
// manager.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/ui_string.h"

namespace UiLib {

struct GdiImageRecord {
  HBITMAP bitmap = nullptr;  // top-down 32-bit DIB section, premultiplied BGRA
  int width = 0;
  int height = 0;
  bool alpha = false;  // some pixel is not fully opaque
  CUiString resType;   // set by the paint manager
  DWORD mask = 0;      // set by the paint manager
};

// The services of a window's paint manager that the GDI drawing functions use. The paint
// manager implements it; a null host means no manager.
class GdiPaintHost {
 public:
  // Whether the window paints into a 32-bit surface whose alpha matters, where plain GDI
  // output (alpha 0) must not be used.
  virtual bool IsLayered() const = 0;
  // The record stored under `name` in the image map; null when there is none.
  virtual const GdiImageRecord* GetImage(const CUiString& name) = 0;
  // Loads the image (CGdiRenderer::LoadImage at the window scale) and stores it under
  // `name`; null when it cannot be loaded. An empty type means a file name.
  virtual const GdiImageRecord* AddImage(const CUiString& name, const CUiString& type, DWORD mask,
                                         DWORD maskReplacement, bool scale, int width,
                                         int height) = 0;

 protected:
  ~GdiPaintHost() = default;
};

}  // namespace UiLib
