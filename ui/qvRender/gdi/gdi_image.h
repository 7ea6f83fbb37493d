// An image loaded for GDI drawing.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

struct GdiImageRecord {
  HBITMAP bitmap = nullptr;  // top-down 32-bit DIB section, premultiplied BGRA
  int width = 0;
  int height = 0;
  bool alpha = false;  // some pixel is not fully opaque
  CUiString resType;   // set by the paint manager
  DWORD mask = 0;      // set by the paint manager
};

}  // namespace UiLib
