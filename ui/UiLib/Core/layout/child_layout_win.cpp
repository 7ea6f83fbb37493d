#include <string_view>

#include "ui/UiLib/Core/layout/child_layout_ui.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"

namespace UiLib {

namespace {

ChildLayoutSource g_source = nullptr;

}  // namespace

void SetChildLayoutSource(ChildLayoutSource source) { g_source = source; }

void* CChildLayoutUI::GetInterface(const char16_t* name) {
  if (std::u16string_view(name) == u"ChildLayout") return this;
  return CControlUI::GetInterface(name);
}

void CChildLayoutUI::Init() {
  if (file_.IsEmpty()) return;
  CControlUI* root = g_source != nullptr ? g_source(file_, manager_) : nullptr;
  if (root == nullptr) {
    RemoveAll();
    return;
  }
  // The new tree's own child layouts initialise inside Add: the file stays on the build
  // stack meanwhile, so one that loads this file again is refused instead of nesting
  // forever, and the whole build fails.
  LayoutBuildStack& stack = LayoutBuildStack::Get();
  if (!stack.Enter(file_)) {
    delete root;
    RemoveAll();
    return;
  }
  Add(root);
  const bool failed = stack.HasFailed();
  stack.Leave();
  if (failed) RemoveAll();
}

void CChildLayoutUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (std::u16string_view(name) == u"xmlfile") {
    SetChildLayoutXML(value);
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

}  // namespace UiLib
