/*
 * Builds a sub-layout and keeps it as the box's content, replacing the content from an earlier
 * build. Loading can be started by the layout builder through BuildContent() or, if there is still
 * no content, by DoInit(). Either way the subclass hook runs only after the content has been added
 * and a manager bound, so it can look up parts with FindPart().
 */
#include "ui/controls/composition_box.h"

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

CCompositionBoxUI::CCompositionBoxUI() = default;
CCompositionBoxUI::~CCompositionBoxUI() = default;

void* CCompositionBoxUI::GetInterface(const char16_t* name) {
  if (name != nullptr && attribute_text::Is(name, u"CompositionBox")) {
    return static_cast<ICompositionBoxUI*>(this);
  }
  return CContainerUI::GetInterface(name);
}

void CCompositionBoxUI::SetAttribute(const char16_t* name, const char16_t* value) {
  CContainerUI::SetAttribute(name, value);
}

void CCompositionBoxUI::DoInit() {
  // Runs before the container's own initialisation, so that the content is already a child by
  // then.
  if (content_ == nullptr) LoadComposition(manager_);
  CContainerUI::DoInit();
}

CControlUI* CCompositionBoxUI::FindPart(const char16_t* name) const {
  auto* self = const_cast<CCompositionBoxUI*>(this);
  if (manager_ != nullptr) return manager_->FindSubControlByName(self, name);
  // Without a manager the tree is searched directly; returning null from the callback means no
  // match at that control.
  return self->FindControl(
      [](CControlUI* control, void* data) -> CControlUI* {
        return detail::EqualsAsciiNoCase(control->GetName().GetData(),
                                         static_cast<const char16_t*>(data))
                   ? control
                   : nullptr;
      },
      const_cast<char16_t*>(name), 0);
}

bool CCompositionBoxUI::LoadComposition(CPaintManagerUI* manager) {
  const CUiString name = GetCompositionXml();
  if (name.IsEmpty()) return false;
  composition_name_ = name;
  if (content_ != nullptr) {
    Remove(content_);
    // Cleared before the build, so a failed build leaves no stale pointer and DoInit() can try
    // again.
    content_ = nullptr;
  }
  CLayoutBuilder builder;
  CControlUI* content = builder.Create(name.GetData(), nullptr, nullptr, manager, nullptr);
  if (content == nullptr) return false;
  content_ = content;
  Add(content_);
  if (manager_ != nullptr) {
    OnCompositionLoaded();
  } else {
    // The box has no manager of its own yet, so the given one is bound just for the hook and then
    // taken off again.
    SetManager(manager, nullptr, false);
    OnCompositionLoaded();
    SetManager(nullptr, nullptr, false);
  }
  return true;
}

}  // namespace UiLib
