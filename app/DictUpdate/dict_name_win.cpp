#include "app/DictUpdate/dict_name_p.h"
#include "platform/win32.h"

namespace pavoke::app::detail {

void UpperCaseUnits(std::u16string* text) {
  // The per-unit mapping the file system applies to names.
  if (!text->empty()) CharUpperBuffW(reinterpret_cast<WCHAR*>(text->data()), text->size());
}

}  // namespace pavoke::app::detail
