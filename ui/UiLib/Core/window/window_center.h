// The placement rule of CWindowWnd::CenterWindow along one axis.
#pragma once

namespace UiLib {

// The start of a window of `extent` centred on [center_lo, center_hi], kept inside the work
// area [area_lo, area_hi]; when it would start left of (above) the area, the window goes to
// the middle of the primary screen if the reference centre lies before half the extent, else
// to the area's start.
int CenterCoordinate(int center_lo, int center_hi, int area_lo, int area_hi, int extent,
                     int screen_extent);

}  // namespace UiLib
