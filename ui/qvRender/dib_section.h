// A top-down DIB section for the offscreen device contexts.
#pragma once

#include "ui/qvRender/qvr_types.h"

#ifdef PAVOKE_WINELIB
// Rows run top-down (negative height); *bits receives the pixels a canvas can wrap.
HBITMAP CreateTopDownDIBSection(HDC dc, int width, int height, WORD bitCount, void** bits);
#endif
