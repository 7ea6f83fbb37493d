/*
 * Searches the paint manager's registries by class name; list order decides between two that know
 * the same name.
 */
#include "ui/UiLib/Core/layout/fragment_register.h"

#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

WindowFragment* CreateFragmentFromCallbacks(const CUiString& class_name) {
  const CUiPtrArray& registries = CPaintManagerUI::GetFragmentFactories();
  for (int i = 0; i < registries.GetSize(); ++i) {
    // The cast is unchecked, so the list may hold FragmentRegister objects only.
    if (WindowFragment* fragment =
            static_cast<FragmentRegister*>(registries[i])->Create(class_name)) {
      return fragment;
    }
  }
  return nullptr;
}

}  // namespace UiLib
