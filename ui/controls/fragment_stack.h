// The fragment stack: a fragment container under a class name of its own, made by the tag
// "FragmentStack". The common dialog and the drop-down window host their content fragment in
// one.
#pragma once

#include <string_view>

#include "ui/UiLib/Core/layout/fragment_container_ui.h"

namespace UiLib {

class CFragmentStackUI : public CFragmentContainerUI {
 public:
  const char16_t* GetClass() const override { return u"FragmentStackUI"; }
  void* GetInterface(const char16_t* name) override {
    if (name != nullptr && std::u16string_view(name) == u"FragmentStack") return this;
    return CFragmentContainerUI::GetInterface(name);
  }
};

}  // namespace UiLib
