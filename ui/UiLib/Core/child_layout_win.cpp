/*
 * Fills a container with the control tree that a registered, process-wide source builds from the
 * file named by the xmlfile attribute. Init asks the source and adds the root it returns; without
 * a source or a root it empties the container.
 */
#include <string_view>

#include "ui/UiLib/Core/child_layout_ui.h"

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
  // With no file name, existing children stay.
  if (file_.IsEmpty()) return;
  CControlUI* root = g_source != nullptr ? g_source(file_, manager_) : nullptr;
  if (root != nullptr) {
    Add(root);
  } else {
    RemoveAll();
  }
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
