// The process-wide DPI scaler. Layout values are written for 96 DPI; numbers in attributes
// may carry "px" (device pixels, kept) or "dp" (96-DPI units, scaled).
#pragma once

#include <cstdint>

namespace UiLib {

enum ScaledUnit : int { kUnitPx = 1, kUnitDp = 2 };

class CDPI {
 public:
  // Created on first use on the UI thread and never destroyed.
  static CDPI* GetInstance();

  CDPI() = default;

#ifdef PAVOKE_WINELIB
  // Reads the screen's DPI; 96 when the screen's device context cannot be had.
  void Init();
#endif
  // What Init does with the values the screen reported: each is snapped down to a step of
  // 3.0, 2.5, 2.0, 1.5, 1.25 or 1.0 times 96 (72 becomes 96), and the scaler is ready.
  void InitWithScreenDpi(int32_t dpi_x, int32_t dpi_y);

  // Before Init each of these warns the user and returns its value unchanged.
  int32_t ScaleX(int32_t value);
  int32_t ScaleY(int32_t value);
  int32_t UnscaleX(int32_t value);
  int32_t UnscaleY(int32_t value);
  // Any record with left, top, right and bottom (RECT, CUiRect): changes `rect` and returns
  // a copy of it.
  template <typename Rect>
  Rect ScaleRect(Rect* rect);
  template <typename Rect>
  Rect UnscaleRect(Rect* rect);
  // Any record with cx and cy (SIZE, CUiSize).
  template <typename Size>
  Size ScaleSize(Size size);
  float GetScale() const { return scale_; }
  bool IsInitialized() const { return initialized_; }

  // The step that a reported DPI snaps to.
  static int32_t SnapDpi(int32_t dpi);
  // value * numerator / denominator rounded half away from zero, as the platform's MulDiv
  // does; -1 when the denominator is 0 or the result leaves the 32-bit range.
  static int32_t MulDiv(int32_t value, int32_t numerator, int32_t denominator);

 private:
  // False (after warning the user) before Init.
  bool CheckInitialized();
  // Shows the user that DPI functions run before Init.
  static void WarnUsedBeforeInit();

  float scale_ = 1.0f;
  int32_t dpi_x_ = 96;
  int32_t dpi_y_ = 96;
  bool initialized_ = false;
};

template <typename Rect>
Rect CDPI::ScaleRect(Rect* rect) {
  if (!CheckInitialized()) return *rect;
  rect->left = MulDiv(rect->left, dpi_x_, 96);
  rect->right = MulDiv(rect->right, dpi_x_, 96);
  rect->top = MulDiv(rect->top, dpi_y_, 96);
  rect->bottom = MulDiv(rect->bottom, dpi_y_, 96);
  return *rect;
}

template <typename Rect>
Rect CDPI::UnscaleRect(Rect* rect) {
  if (!CheckInitialized()) return *rect;
  rect->left = MulDiv(rect->left, 96, dpi_x_);
  rect->right = MulDiv(rect->right, 96, dpi_x_);
  rect->top = MulDiv(rect->top, 96, dpi_y_);
  rect->bottom = MulDiv(rect->bottom, 96, dpi_y_);
  return *rect;
}

template <typename Size>
Size CDPI::ScaleSize(Size size) {
  size.cx = ScaleX(size.cx);
  size.cy = ScaleY(size.cy);
  return size;
}

// One integer with an optional "px" or "dp" suffix, scaled when its unit is "dp". With `end`
// the number is read as far as it goes and *end moves behind it and its suffix, so that a
// caller can read a comma list; without it the whole text is one value and the suffix is
// its last two units.
int32_t ParseScaledValueX(const char16_t* text, const char16_t** end, int default_unit);
int32_t ParseScaledValueY(const char16_t* text, const char16_t** end, int default_unit);

}  // namespace UiLib
