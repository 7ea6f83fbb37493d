// A left-button drag in a window turned into a translucent selection rectangle, clamped to
// bounds the window chooses. The drag starts only past 10 dp from the press.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/UiLib/Core/base/ui_geometry.h"

namespace UiLib {

class RegionSelectionManager {
 public:
  // Called with each rectangle that must be repainted.
  using InvalidateCallback = std::function<void(const RECT&)>;

  explicit RegionSelectionManager(InvalidateCallback invalidate);

  void Begin(POINT pt);
  // Ends the selection when the left button is no longer down.
  void Update(POINT pt);
  // Repaints the last selection when there was a drag.
  void End();
  bool IsActive() const { return state_ != kIdle; }
  bool IsDragging() const { return state_ == kDragging; }
  // All zeros unless dragging.
  CUiRect GetSelectionRect() const;
  void SetBounds(const RECT& bounds) { bounds_ = bounds; }
  uint32_t GetColor() const { return kColor; }
  // Where the current point lies against the bounds: vertical 3 above (or on) the top, 4
  // below (or on) the bottom, else 5; horizontal 2 left of (or on) the left edge, 1 right of
  // (or on) the right edge, else 5.
  int GetVerticalEdge() const { return vertical_edge_; }
  int GetHorizontalEdge() const { return horizontal_edge_; }

 private:
  enum State : int32_t { kIdle = 0, kPressed = 1, kDragging = 2 };
  static constexpr uint32_t kColor = 0x14000000;

  void Clear();

  State state_ = kIdle;
  CUiPoint start_;
  CUiPoint current_;
  CUiRect drag_rect_;
  CUiRect clamped_rect_;
  CUiRect bounds_;
  int vertical_edge_ = 5;
  int horizontal_edge_ = 5;
  InvalidateCallback invalidate_;
};

}  // namespace UiLib
