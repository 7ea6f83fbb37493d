// Box layouts that place their children along the main axis by an alignment (start, centre,
// end, or spread out) and across it by another.
#pragma once

#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"

namespace lumo {

enum MainAxisAlign {
  kMainStart = 0,
  kMainCenter = 1,
  kMainEnd = 2,
  kMainSpaceAround = 3,
  kMainSpaceBetween = 4,
  kMainSpaceEvenly = 5,
};

enum CrossAxisAlign {
  kCrossStart = 0,
  kCrossCenter = 1,
  kCrossEnd = 2,
};

// Top to bottom. The main-axis alignment applies only when no child stretches.
class CColumnLayoutUI : public UiLib::CVerticalLayoutUI {
 public:
  ~CColumnLayoutUI() override;
  void SetPos(RECT rect) override;
  // "main_axis_align", "cross_axis_align"; the rest goes to the vertical layout.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  int GetMainAxisAlign() const { return main_; }
  int GetCrossAxisAlign() const { return cross_; }

 private:
  int main_ = kMainStart;
  int cross_ = kCrossStart;
};

// Left to right. When the fixed children are too wide, the last "matchparent" child gives
// up the overflow.
class CRowLayoutUI : public UiLib::CHorizontalLayoutUI {
 public:
  ~CRowLayoutUI() override;
  void SetPos(RECT rect) override;
  // "main_axis_align", "cross_axis_align"; the rest goes to the horizontal layout.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  int GetMainAxisAlign() const { return main_; }
  int GetCrossAxisAlign() const { return cross_; }

 private:
  int main_ = kMainStart;
  int cross_ = kCrossStart;
};

}  // namespace lumo
