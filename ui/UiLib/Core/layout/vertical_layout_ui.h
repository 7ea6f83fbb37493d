// Stacks the children from top to bottom: children of fixed height keep it, children of
// height 0 share what is left, and every child spans the inner width unless it has a width.
#pragma once

#include "ui/UiLib/Core/layout/linear_layout_ui.h"

namespace UiLib {

class CVerticalLayoutUI : public CLinearLayoutUI {
 public:
  CVerticalLayoutUI() : CLinearLayoutUI(true) {}

  const char16_t* GetClass() const override { return u"VerticalLayoutUI"; }
  // "VerticalLayout" gives the layout; other names go to the container.
  void* GetInterface(const char16_t* name) override;
  // Ends with ProcessScrollBar over the inner rectangle less the shown bars that do not
  // float, and the height the children need.
  void SetPos(RECT rect) override;
  // The wrap_content size: the widest child and the children's heights added up. Children
  // of height 0 that are not wrap_content are measured last, in what the others left.
  SIZE EstimateSize(SIZE available) override;
  // "sepheight"; the rest goes to the linear layout.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  // Positive: a strip that thick along the bottom edge; negative: along the top; 0: none.
  // Nothing is laid out again.
  void SetSepHeight(int height) { sep_ = height; }
  int GetSepHeight() const { return sep_; }
};

}  // namespace UiLib
