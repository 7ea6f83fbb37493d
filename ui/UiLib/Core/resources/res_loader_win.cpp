#include "platform/win32.h"
#include "ui/UiLib/Core/resources/res_loader.h"

#include "ui/UiLib/Core/resources/detail/module_resource_win.h"

namespace UiLib {

ResLoaderTKZ::ResLoaderTKZ(HINSTANCE__* module, int id) {
  // The bytes belong to the module and live as long as it is loaded.
  if (const detail::ModuleResource resource =
          detail::FindModuleResource(module, MAKEINTRESOURCEW(id), u"tkz")) {
    Open(resource.bytes, resource.size);
  }
}

}  // namespace UiLib
