#include "ui/UiLib/Core/base/module_loader.h"

namespace UiLib {

CModuleLoader::CModuleLoader(const char16_t* name) : name_(name) {
  // Only the system folder: a bare name would also find a planted copy in the program's
  // folder or the current one.
  if (!name_.IsEmpty()) {
    module_ = LoadLibraryExW(name_.GetData(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
}

CModuleLoader::~CModuleLoader() {
  if (module_ != nullptr) FreeLibrary(module_);
}

}  // namespace UiLib
