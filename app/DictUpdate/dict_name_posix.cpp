#include <locale.h>
#include <wctype.h>

#include "app/DictUpdate/dict_name_p.h"

namespace pavoke::app::detail {

void UpperCaseUnits(std::u16string* text) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  for (char16_t& unit : *text) {
    // A surrogate is one half of a character and maps to itself.
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const wint_t upper = utf8 != nullptr ? towupper_l(unit, utf8) : towupper(unit);
    if (upper <= 0xFFFF) unit = static_cast<char16_t>(upper);
  }
}

}  // namespace pavoke::app::detail
