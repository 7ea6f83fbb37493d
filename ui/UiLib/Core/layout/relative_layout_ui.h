// Places every child inside the inner area by its layout gravity; a child with no gravity bit
// on an axis takes that axis's edges from the child placed before it.
#pragma once

#include "ui/UiLib/Core/control/container_ui.h"

namespace UiLib {

class CRelativeLayoutUI : public CContainerUI {
 public:
  const char16_t* GetClass() const override { return u"CRelativeLayoutUI"; }
  // "RelativeLayout" gives the layout; other names go to the container.
  void* GetInterface(const char16_t* name) override;
  // Children are sized by their fixed size (the whole area when 0) and maximum, never
  // their minimum, and clipped to the inner area. No scroll bars.
  void SetPos(RECT rect) override;
};

}  // namespace UiLib
