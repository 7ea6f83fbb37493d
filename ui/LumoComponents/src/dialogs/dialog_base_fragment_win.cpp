/*
 * Gives dialog bodies a default size, refits their dialog through the delegate, and hosts them in
 * a container.
 */
#include "ui/LumoComponents/src/dialogs/dialog_base_fragment.h"

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/fragment_container_ui.h"

namespace lumo {

SIZE DialogBaseFragment::GetPreferredSize() const {
  UiLib::CDPI* dpi = UiLib::CDPI::GetInstance();
  return {dpi->ScaleX(260), dpi->ScaleY(160)};
}

void DialogBaseFragment::RefitDialog() {
  // Size first, since centring depends on it; zeros fix neither side.
  if (delegate_ != nullptr) delegate_->ResizeToContent(0, 0);
  // Resizing may have ended the dialog's interest in this fragment.
  if (delegate_ != nullptr) delegate_->Recenter();
}

bool AddFragmentChecked(UiLib::CFragmentContainerUI* container, UiLib::WindowFragment* fragment) {
  // On false nothing was handed over, so the caller still owns the fragment.
  if (fragment == nullptr || container == nullptr) return false;
  container->AddFragment(fragment);
  return true;
}

}  // namespace lumo
