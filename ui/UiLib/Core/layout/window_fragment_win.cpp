/*
 * Builds a fragment's control tree from its layout file and looks controls up in it. CreateContent
 * stores the root that FindControl searches, while the manager for that search comes from the
 * container, so both must be set first.
 */
#include "ui/UiLib/Core/layout/window_fragment.h"

#include <string_view>

#include "ui/UiLib/Core/layout/fragment_container_ui.h"
#include "ui/UiLib/Core/layout/layout_builder.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

void WindowFragment::SetAttribute(const char16_t* name, const char16_t* value) {
  // Checked first because a u16string_view cannot be built from null.
  if (name == nullptr || value == nullptr) return;
  if (std::u16string_view(name) == u"name") SetName(value);
}

CPaintManagerUI* WindowFragment::GetManager() const {
  return container_ != nullptr ? container_->GetManager() : nullptr;
}

CControlUI* WindowFragment::CreateContent(CPaintManagerUI* manager) {
  const CUiString file = GetLayoutFile();
  if (file.IsEmpty()) return nullptr;
  CLayoutBuilder builder;
  root_ = builder.Create(file.GetData(), nullptr, nullptr, manager, nullptr);
  return root_;
}

CControlUI* WindowFragment::FindControl(const char16_t* name) const {
  CPaintManagerUI* manager = GetManager();
  if (manager == nullptr || root_ == nullptr) return nullptr;
  return manager->FindSubControlByName(root_, name);
}

}  // namespace UiLib
