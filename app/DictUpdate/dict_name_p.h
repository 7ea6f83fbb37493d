// The platform half of DictNameKey.
#pragma once

#include <string>

namespace pavoke::app::detail {

// Upper-cases each UTF-16 unit as Windows does for file names.
void UpperCaseUnits(std::u16string* text);

}  // namespace pavoke::app::detail
