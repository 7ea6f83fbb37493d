// Places the children from left to right: children of fixed width keep it, children of
// width 0 share what is left, and every child spans the inner height unless it has a height.
// A child marked "matchparent" gives up the overflow when the children do not fit.
#pragma once

#include "ui/UiLib/Core/layout/linear_layout_ui.h"

namespace UiLib {

class CHorizontalLayoutUI : public CLinearLayoutUI {
 public:
  CHorizontalLayoutUI() : CLinearLayoutUI(false) {}

  const char16_t* GetClass() const override { return u"HorizontalLayoutUI"; }
  // "HorizontalLayout" gives the layout; other names go to the container.
  void* GetInterface(const char16_t* name) override;
  // Ends with ProcessScrollBar over the inner rectangle less the shown bars, and the width
  // the children need.
  void SetPos(RECT rect) override;
  // The wrap_content size: the children's widths added up and the tallest child. Children
  // of width 0 that are not wrap_content are measured last, in what the others left; with
  // the right-to-left flag the last children get the room first.
  SIZE EstimateSize(SIZE available) override;
  // "sepwidth" and "resolvewrapcontentrtl"; the rest goes to the linear layout.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  // Positive: a strip that thick along the right edge; negative: along the left; 0: none.
  // Nothing is laid out again.
  void SetSepWidth(int width) { sep_ = width; }
  int GetSepWidth() const { return sep_; }
  void SetResolveWrapContentRtl(bool rtl) { resolve_rtl_ = rtl; }
  bool IsResolveWrapContentRtl() const { return resolve_rtl_; }

 private:
  bool resolve_rtl_ = false;
};

}  // namespace UiLib
