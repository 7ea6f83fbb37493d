// A rich edit that opens a drop-down window of suggestions under itself while it holds text
// and passes the arrow, Return and Space keys to it. The fragments come from a factory the
// code installs; without one no drop-down opens.
#pragma once

#include <memory>

#include "ui/LumoComponents/src/dropdown/dropdown_fragments.h"
#include "ui/LumoComponents/src/dropdown/dropdown_window.h"
#include "ui/controls/rich_edit/rich_edit.h"

namespace lumo {

class DropdownTextRichEdit : public UiLib::CRichEditUI, public IDropdownWindowDelegate {
 public:
  DropdownTextRichEdit();
  // An open drop-down is detached from the edit and closed.
  ~DropdownTextRichEdit() override;

  void DoEvent(UiLib::UiEvent& event) override;
  // The rich edit hands keys to its text before they become events: while a drop-down is
  // open its keys are offered to the fragment first, and a consumed Return or Space leaves
  // no character behind.
  LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  void OnDropdownWindowDestroyed() override { window_ = nullptr; }

  // The edit owns the factory; an earlier one is freed.
  void SetFragmentFactory(std::unique_ptr<DropdownFragmentFactory> factory) {
    factory_ = std::move(factory);
  }
  DropdownWindow* GetDropdownWindow() const { return window_; }

 protected:
  // Empty text closes the drop-down; other text goes to the open one or opens one.
  void OnTextChanged() override;

 private:
  void CloseDropdown();
  // True when the open fragment took the key.
  bool OfferKey(UiLib::UiEvent& event);

  DropdownWindow* window_ = nullptr;
  std::unique_ptr<DropdownFragmentFactory> factory_;
  WPARAM swallow_char_ = 0;
};

}  // namespace lumo
