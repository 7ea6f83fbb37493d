// The blend and gradient entry points of msimg32, and the engine's own routines for when
// they are missing.
#pragma once

#include "platform/win32.h"

namespace UiLib::detail {

using AlphaBlendFunction = decltype(&::AlphaBlend);
using GradientFillFunction = decltype(&::GradientFill);

// msimg32 is loaded from the system folder on first use and stays loaded. Each look-up runs
// once per process (thread-safe); the blends fall back to OwnAlphaBlend, the gradient fill
// gives null when msimg32 lacks it.
AlphaBlendFunction ImageAlphaBlend();
AlphaBlendFunction GradientAlphaBlend();
GradientFillFunction GradientFillEntry();

// AlphaBlend's replacement: the source stretched to the destination size, then for each
// pixel a = constant alpha x source alpha / 255 / 255 and colour = source x a + destination
// x (1 - a), truncated, alpha byte 0. False when a temporary bitmap cannot be made.
BOOL WINAPI OwnAlphaBlend(HDC dest, int dx, int dy, int dw, int dh, HDC src, int sx, int sy, int sw,
                          int sh, BLENDFUNCTION blend);

// GradientFill's replacement: 8 solid bands (16 when steps is 16 or more) from bottom to top.
void FillGradientBands(HDC dc, const RECT& rc, DWORD argbTop, DWORD argbBottom, int steps);

}  // namespace UiLib::detail
