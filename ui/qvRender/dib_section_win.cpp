/*
 * Returns what CreateDIBSection gives, null on failure, for a header whose height is negated so
 * that row 0 is the top.
 */
#include "ui/qvRender/dib_section.h"

HBITMAP CreateTopDownDIBSection(HDC dc, int width, int height, WORD bitCount, void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bitCount;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}
