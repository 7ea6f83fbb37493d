// What a container needs of its scroll bars. The standard controls provide the bar and
// install its factory at engine start-up; the engine never sees the control's class.
#pragma once

#include "ui/UiLib/Core/control/control_ui.h"

namespace UiLib {

class CContainerUI;

class CScrollBarBase : public CControlUI {
 public:
  // The container whose scroll operations the bar drives.
  virtual void SetOwner(CContainerUI* owner) = 0;
  virtual void SetHorizontal(bool horizontal) = 0;
  // Never negative.
  virtual int GetScrollRange() const = 0;
  // A negative range is 0; a position above the range comes down to it.
  virtual void SetScrollRange(int range) = 0;
  virtual int GetScrollPos() const = 0;
  // Clamped to 0..range.
  virtual void SetScrollPos(int pos) = 0;
  // The mouse is over the thumb or drags it.
  virtual bool IsThumbHot() const = 0;
};

// Makes a new vertical bar; null when none can be made.
using ScrollBarFactory = CScrollBarBase* (*)();
void SetScrollBarFactory(ScrollBarFactory factory);
ScrollBarFactory GetScrollBarFactory();

}  // namespace UiLib
