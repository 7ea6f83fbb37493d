#include "platform/win32.h"
#include "ui/UiLib/Core/res_loader.h"

namespace UiLib {

ResLoaderTKZ::ResLoaderTKZ(HINSTANCE__* module, int id) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), u"tkz");
  if (found == nullptr) return;
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  // The bytes belong to the module and live as long as it is loaded.
  if (bytes != nullptr && size != 0) Open(bytes, size);
}

}  // namespace UiLib
