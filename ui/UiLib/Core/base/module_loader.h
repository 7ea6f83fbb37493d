// A system library opened by name, from the system folder only, for the lifetime of the
// loader.
#pragma once

#include "platform/system_function.h"
#include "platform/win32.h"
#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

class CModuleLoader {
 public:
  // An empty name loads nothing.
  explicit CModuleLoader(const char16_t* name);
  ~CModuleLoader();
  CModuleLoader(const CModuleLoader&) = delete;
  CModuleLoader& operator=(const CModuleLoader&) = delete;

  bool IsLoaded() const { return module_ != nullptr; }
  // Null when the library is not loaded or lacks the function.
  template <typename Fn>
  Fn GetProc(const char* function_name) const {
    return pavoke::platform::ModuleFunction<Fn>(module_, function_name);
  }

 private:
  CUiString name_;
  HMODULE module_ = nullptr;
};

}  // namespace UiLib
