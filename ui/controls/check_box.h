// The check box: an option with its own class name whose checked state is the option's
// selected state.
#pragma once

#include "ui/controls/option.h"

namespace UiLib {

class CCheckBoxUI : public COptionUI {
 public:
  const char16_t* GetClass() const override { return u"CheckBoxUI"; }
  // Sends "selectchanged" only when the state changes.
  void SetCheck(bool check) { Selected(check); }
  bool GetCheck() const { return IsSelected(); }
};

}  // namespace UiLib
