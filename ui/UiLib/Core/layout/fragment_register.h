// The registries that create fragments by class name for the layout builder's "Fragment"
// elements. The engine start-up fills one and adds it to the paint manager's list of fragment
// factories; the builder asks the listed registries in order.
#pragma once

#include "ui/UiLib/Core/layout/control_register.h"
#include "ui/UiLib/Core/layout/window_fragment.h"

namespace UiLib {

class BaseFragmentFactory {
 public:
  virtual ~BaseFragmentFactory() = default;
  virtual WindowFragment* Create() = 0;
};

template <typename T>
class FragmentFactory : public BaseFragmentFactory {
 public:
  WindowFragment* Create() override { return new T; }
};

class FragmentRegister : public ObjectRegister<FragmentFactory, BaseFragmentFactory> {};

// A new fragment from the first listed registry that knows the class; null when none does.
WindowFragment* CreateFragmentFromCallbacks(const CUiString& class_name);

}  // namespace UiLib
