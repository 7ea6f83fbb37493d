// Registries that make control classes known to the layout builder by tag, beyond its
// built-in table. The engine start-up fills one and adds it to the paint manager's list of
// control factories; the builder asks the listed registries in order.
#pragma once

#include <map>
#include <memory>
#include <type_traits>
#include <utility>

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

class BaseControlFactory {
 public:
  virtual ~BaseControlFactory() = default;
  virtual CControlUI* Create() = 0;
};

template <typename T>
class ControlFactory : public BaseControlFactory {
 public:
  CControlUI* Create() override { return new T; }
};

// Names compare case-sensitively.
template <template <typename> class Factory, typename Base>
class ObjectRegister {
 public:
  using Object = std::remove_pointer_t<decltype(std::declval<Base&>().Create())>;

  virtual ~ObjectRegister() = default;
  // A new object for the name; null for a name never registered.
  virtual Object* Create(const CUiString& name) {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second->Create();
  }
  // A second registration of a name replaces the first.
  template <typename T>
  void Register(const CUiString& name) {
    factories_[name] = std::make_shared<Factory<T>>();
  }

 private:
  std::map<CUiString, std::shared_ptr<Base>> factories_;
};

class ControlRegister : public ObjectRegister<ControlFactory, BaseControlFactory> {};

}  // namespace UiLib
