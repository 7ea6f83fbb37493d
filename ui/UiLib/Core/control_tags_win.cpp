/*
 * Keeps one static map from tag to creator function, empty until something registers. Creation
 * looks the tag up and calls the stored function.
 */
#include "ui/UiLib/Core/control_tags.h"

#include <map>
#include <string>

namespace UiLib {

namespace {

// Built on the first call, so registering during static initialisation works too.
std::map<std::u16string, BuiltInControlCreator>& Table() {
  static std::map<std::u16string, BuiltInControlCreator> table;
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
