/*
 * Maps layout tags to functions that create the controls. The table starts with the engine's own
 * classes and is changed by registration; creation only looks a tag up and calls its function.
 * Each call makes a new object that the table does not keep, so it is the caller's to manage.
 */
#include "ui/UiLib/Core/layout/control_tags.h"

#include <map>
#include <string>

#include "ui/UiLib/Core/layout/child_layout_ui.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/layout/fragment_container_ui.h"
#include "ui/UiLib/Core/layout/fragment_pager_ui.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/layout/relative_layout_ui.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"

namespace UiLib {

namespace {

// Gives every class a plain function of the same signature, so its address fits the table.
template <typename T>
CControlUI* Make() {
  return new T;
}

// The engine's own classes are known from the start.
std::map<std::u16string, BuiltInControlCreator>& Table() {
  // Filled on the first call, before any registration can touch it, so a registration can also
  // replace or remove an engine tag.
  static std::map<std::u16string, BuiltInControlCreator> table{
      {u"Control", &Make<CControlUI>},
      {u"Container", &Make<CContainerUI>},
      {u"VerticalLayout", &Make<CVerticalLayoutUI>},
      {u"HorizontalLayout", &Make<CHorizontalLayoutUI>},
      {u"ChildLayout", &Make<CChildLayoutUI>},
      {u"FragmentContainer", &Make<CFragmentContainerUI>},
      {u"FragmentPager", &Make<CFragmentPagerUI>},
      {u"RelativeLayout", &Make<CRelativeLayoutUI>},
  };
  return table;
}

}  // namespace

void RegisterBuiltInControl(const char16_t* tag, BuiltInControlCreator creator) {
  if (tag == nullptr) return;
  if (creator == nullptr) {
    Table().erase(tag);
  } else {
    Table()[tag] = creator;
  }
}

CControlUI* CreateBuiltInControl(const char16_t* tag) {
  if (tag == nullptr) return nullptr;
  auto it = Table().find(tag);
  return it == Table().end() ? nullptr : it->second();
}

}  // namespace UiLib
