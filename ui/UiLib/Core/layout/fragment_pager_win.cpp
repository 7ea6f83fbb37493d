/*
 * Switches pages by visibility alone: roots already built stay among the children, and selecting a
 * page compares each child with that fragment's root.
 */
#include <string_view>

#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/layout/fragment_pager_ui.h"

namespace UiLib {

void* CFragmentPagerUI::GetInterface(const char16_t* name) {
  if (std::u16string_view(name) == u"FragmentPager") return static_cast<CFragmentPagerUI*>(this);
  return CFragmentContainerUI::GetInterface(name);
}

void CFragmentPagerUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  // The result is dropped, so an index outside the list leaves the current page showing.
  if (std::u16string_view(name) == u"selectedid") SelectPage(detail::ParseDecimal(value));
  CContainerUI::SetAttribute(name, value);
}

bool CFragmentPagerUI::SelectPage(int index) {
  WindowFragment* fragment = GetFragmentAt(index);
  if (fragment == nullptr) return false;
  // The qualified call is needed: the pager's own override builds nothing.
  if (fragment->GetRoot() == nullptr) CFragmentContainerUI::AttachFragment(fragment, -1);
  CControlUI* root = fragment->GetRoot();
  bool found = false;
  // With a null root no child matches, so all are hidden.
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    const bool shown = root != nullptr && child == root;
    found = found || shown;
    child->SetVisible(shown);
  }
  return found;
}

}  // namespace UiLib
