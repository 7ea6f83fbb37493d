// Places its children in equal-width cells, row after row, and scrolls smoothly with the
// wheel once it has a vertical scroll bar.
#pragma once

#include <memory>

#include "ui/LumoComponents/src/layouts/scroll_helper.h"
#include "ui/UiLib/Core/control/container_ui.h"

namespace lumo {

class CGridLayout : public UiLib::CContainerUI {
 public:
  CGridLayout();
  ~CGridLayout() override;

  void SetPos(RECT rect) override;
  // Wheel and touch events go to the smooth scroller first.
  void DoEvent(UiLib::UiEvent& event) override;
  // "maxitemsize", "mincolumn", "sidepadding"; the rest goes to the container.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  int GetColumnCount() const { return columns_; }
  int GetCellWidth() const { return cell_width_; }
  int GetColumnSpacing() const { return spacing_; }
  const ScrollHelper* GetScroller() const { return scroller_.get(); }

 private:
  int item_width_ = 9999;
  int item_height_ = 9999;
  int min_columns_ = 1;
  bool no_side_padding_ = true;
  int columns_ = 0;
  int cell_width_ = 0;
  int spacing_ = 0;
  std::unique_ptr<ScrollHelper> scroller_;
};

}  // namespace lumo
