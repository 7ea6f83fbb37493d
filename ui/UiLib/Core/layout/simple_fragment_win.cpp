/*
 * Keeps the value of "file" for GetLayoutFile and hands the other attributes to the base.
 */
#include "ui/UiLib/Core/layout/simple_fragment.h"

#include <string_view>

namespace UiLib {

void SimpleFragment::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (std::u16string_view(name) == u"file") {
    file_ = value;
  } else {
    WindowFragment::SetAttribute(name, value);
  }
}

}  // namespace UiLib
