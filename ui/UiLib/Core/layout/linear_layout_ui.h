// What the vertical and the horizontal layout share: the placement and measuring passes along
// the main axis, and a separator strip on one edge of that axis that the user drags to resize
// the layout itself (vertical_layout_ui.h, horizontal_layout_ui.h).
#pragma once

#include <cstdint>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/base/ui_geometry.h"

namespace UiLib {

class CLinearLayoutUI : public CContainerUI {
 public:
  ~CLinearLayoutUI() override;

  // The container's flags, plus set-cursor events while enabled with a separator.
  uint32_t GetControlFlags() const override;
  // A plain vertical or horizontal layout with no look of its own, no scroll bar and no shown
  // child.
  bool IsBlank() const override;
  // Button down on the strip starts a drag, moves resize the layout between its minimum and
  // maximum on the main axis, button up ends it; everything else goes to the container.
  void DoEvent(UiEvent& event) override;
  // "sepimm"; the rest goes to the container.
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // Draws the tracking strip while a drag runs in tracking mode.
  void DoPostPaint(HDC dc, const RECT& paint) override;

  // True resizes on every drag step; false draws a tracking strip and resizes on release.
  // Switching during a tracking drag takes the layout off the post-paint list.
  void SetSepImmMode(bool immediate);
  bool IsSepImmMode() const { return immediate_; }
  // The separator strip, of the rectangle the drag has reached when use_new_pos is true and
  // a drag runs, else of the layout's rectangle.
  RECT GetThumbRect(bool use_new_pos) const;

 protected:
  // A vertical layout's main axis is y: its strip lies along the bottom edge (positive
  // thickness) or the top edge (negative).
  explicit CLinearLayoutUI(bool vertical) : vertical_(vertical) {}

  // The placement pass of SetPos: r is the inner rectangle less the room of the shown bars,
  // and the children start cross_scroll before its cross-axis edge. Stretch children share
  // what the fixed ones leave; in a horizontal layout the "matchparent" child gives up the
  // overflow. Returns the extent the children need on the main axis.
  int PlaceChildren(const RECT& r, int cross_scroll);
  // The wrap_content size of the children, insets included, before any clamp of the layout's
  // own. reverse: the children are visited from the last to the first. float_first: a
  // floating child is measured as floating before the stretch test; otherwise a floating
  // stretch child is deferred, and then skipped, so it is never measured.
  SIZE EstimateChildren(SIZE available, bool reverse, bool float_first);

  int sep_ = 0;

 private:
  static constexpr uint32_t kCaptured = 0x40;

  bool IsCaptured() const { return (drag_state_ & kCaptured) != 0; }
  // The drag step of a mouse move while captured.
  void DragTo(const POINT& pt);

  const bool vertical_;
  uint32_t drag_state_ = 0;
  CUiPoint last_mouse_;
  CUiRect new_pos_;
  bool immediate_ = false;
};

}  // namespace UiLib
