// Wraps one container and hides those of its items that do not fit, optionally keeping its
// last item as a "more" indicator shown only while something is hidden. Each layout that
// changes what is hidden sends "overflowhiddenchanged" (wParam the first hidden index or -1,
// lParam the hidden count).
#pragma once

#include "ui/UiLib/Core/control/container_ui.h"

namespace lumo {

class COverflowHiddenWrapperUI : public UiLib::CContainerUI {
 public:
  enum Direction { kVertical = 0, kHorizontal = 1 };

  ~COverflowHiddenWrapperUI() override;
  // Lays out nothing while it holds more than one child.
  void SetPos(RECT rect) override;
  // "lastchild_overflow_indicator", "indicator_buffer_size", "direction"; the rest goes to
  // the container.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  int GetFirstHiddenIndex() const { return first_hidden_; }
  int GetHiddenCount() const { return hidden_count_; }

 private:
  bool Overflows(const UiLib::CControlUI* item, int bottom_limit, int right_limit) const;

  bool indicator_ = false;
  int buffer_ = 0;
  int direction_ = kVertical;
  int first_hidden_ = -1;
  int hidden_count_ = 0;
};

}  // namespace lumo
