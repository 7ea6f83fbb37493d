/*
 * Works out one axis of window centring in integers alone: an extent of 101 centred on 0 to 200
 * starts at 50.
 */
#include "ui/UiLib/Core/window/window_center.h"

namespace UiLib {

int CenterCoordinate(int center_lo, int center_hi, int area_lo, int area_hi, int extent,
                     int screen_extent) {
  const int middle = (center_lo + center_hi) / 2;
  const int start = middle - extent / 2;
  if (start >= area_lo) return start + extent > area_hi ? area_hi - extent : start;
  return middle < extent / 2 ? screen_extent / 2 - extent / 2 : area_lo;
}

}  // namespace UiLib
