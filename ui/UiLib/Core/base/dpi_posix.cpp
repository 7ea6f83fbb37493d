#include <cstdio>

#include "ui/UiLib/Core/base/dpi.h"

namespace UiLib {

// Without a desktop the warning goes to the error stream.
void CDPI::WarnUsedBeforeInit() {
  std::fputs("CDPI: DPI functions are used before Init()\n", stderr);
}

}  // namespace UiLib
