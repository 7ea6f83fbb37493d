#include "ui/UiLib/Core/base/module_loader.h"

namespace UiLib {

CModuleLoader::CModuleLoader(const char16_t* name) : name_(name) {
  if (!name_.IsEmpty()) module_ = LoadLibraryW(name_.GetData());
}

CModuleLoader::~CModuleLoader() {
  if (module_ != nullptr) FreeLibrary(module_);
}

}  // namespace UiLib
