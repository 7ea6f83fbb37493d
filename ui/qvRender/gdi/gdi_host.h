// What the GDI drawing functions ask of the window's paint manager: its layered flag, its
// image map, its fonts and default colours.
#pragma once

#include "platform/win32.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/base/ui_string.h"
#include "ui/qvRender/gdi/gdi_image.h"

namespace UiLib {

// A font of the paint manager.
struct GdiFontInfo {
  HFONT font = nullptr;
  CUiString face;
  int size = 0;  // pixels
  bool bold = false;
  bool underline = false;
  bool italic = false;
  TEXTMETRICW tm = {};
};

// The services of a window's paint manager that the GDI drawing functions use. The paint
// manager implements it; a null host means no manager.
class GdiPaintHost {
 public:
  // Records come with their text metrics computed.
  virtual const GdiFontInfo* GetDefaultFontInfo() = 0;
  // The font of a theme font reference (an index or a theme key); the default font when
  // the index is out of range.
  virtual const GdiFontInfo* GetFontInfoByRef(const ThemeFontValue& ref) = 0;
  // The record of a font handle; the default font's record for an unknown handle.
  virtual const GdiFontInfo* GetFontInfo(HFONT font) = 0;
  // A font of the manager or of its resource parents; null when none matches.
  virtual HFONT FindFont(const CUiString& face, int size, bool bold, bool underline,
                         bool italic) = 0;
  // Creates and keeps a font; null when it cannot be made.
  virtual HFONT AddFont(const CUiString& face, int size, bool bold, bool underline,
                        bool italic) = 0;
  virtual DWORD GetDefaultLinkFontColor() = 0;
  virtual DWORD GetDefaultSelectedBkColor() = 0;
  virtual POINT GetMousePos() const = 0;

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
