// The item text colour attributes that the tree view and each of its nodes take.
#pragma once

#include "ui/UiLib/Core/base/attribute_text_win.h"

namespace UiLib::tree_detail {

// Applies "itemtextcolor", "itemhottextcolor", "selitemtextcolor" or "selitemhottextcolor"
// through the target's setter; false for any other attribute.
template <class Target>
bool SetItemColorAttribute(Target& target, const char16_t* name, const char16_t* value) {
  using attribute_text::Is;
  using attribute_text::ParseColor;
  if (Is(name, u"itemtextcolor")) {
    target.SetItemTextColor(ParseColor(value));
  } else if (Is(name, u"itemhottextcolor")) {
    target.SetItemHotTextColor(ParseColor(value));
  } else if (Is(name, u"selitemtextcolor")) {
    target.SetSelItemTextColor(ParseColor(value));
  } else if (Is(name, u"selitemhottextcolor")) {
    target.SetSelItemHotTextColor(ParseColor(value));
  } else {
    return false;
  }
  return true;
}

}  // namespace UiLib::tree_detail
