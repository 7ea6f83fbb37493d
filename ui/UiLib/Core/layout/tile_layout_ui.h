// Arranges the children in a grid of equal-width columns, row by row, each tile centred in
// its cell. Neighbouring cells share the child padding: a cell gives up half of it on each
// inner side, so the first and last tiles of a row keep the layout's edges.
#pragma once

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/base/ui_geometry.h"

namespace UiLib {

class CTileLayoutUI : public CContainerUI {
 public:
  const char16_t* GetClass() const override { return u"TileLayoutUI"; }
  // "TileLayout" gives the layout; other names go to the container.
  void* GetInterface(const char16_t* name) override;
  // With an item width the column count follows from the inner width (at least one).
  void SetPos(RECT rect) override;
  // "itemsize" (cx,cy in dp unless "px") and "columns"; the rest goes to the container.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  void SetItemSize(SIZE size);
  const CUiSize& GetItemSize() const { return item_size_; }
  // Below 1 is ignored.
  void SetColumns(int columns);
  int GetColumns() const { return columns_; }

 private:
  CUiSize item_size_;
  int columns_ = 1;
};

}  // namespace UiLib
