// The engine's own branded controls as its control registry creates them by tag.
#pragma once

#include <string_view>

#include "ui/UiLib/Core/layout/control_register.h"
#include "ui/controls/check_box.h"

namespace UiLib {

// A check box with its own class name whose theme style of `style` applies to every such
// control by default. N tells the variants apart.
template <typename Base, int N>
class LumoStyledControl : public Base {
 public:
  LumoStyledControl(const char16_t* class_name, const char16_t* style)
      : class_name_(class_name), style_(style) {}
  const char16_t* GetClass() const override { return class_name_.GetData(); }
  void* GetInterface(const char16_t* name) override {
    if (name != nullptr && std::u16string_view(name) == class_name_.GetData()) return this;
    return COptionUI::GetInterface(name);
  }
  const char16_t* GetDefaultStyleName() const override { return style_.GetData(); }

 private:
  CUiString class_name_;
  CUiString style_;
};

// Registers the engine's tags that have control classes here; the start-up installs it as
// the engine's filler (LumoEngine::SetControlRegisterFiller).
void FillLumoControlRegister(ControlRegister* registry);

}  // namespace UiLib
