// The option: a button with a selected state. Alone it toggles; in a named group of its
// window it is a radio button, and selecting it clears the others. It sends "selectchanged"
// after "click", and paints its selected images, background and text colour on the
// device-context path only.
#pragma once

#include "ui/controls/button.h"

namespace UiLib {

class COptionUI : public CButtonUI {
 public:
  COptionUI();
  // Leaves its group first.
  ~COptionUI() override;

  const char16_t* GetClass() const override { return u"OptionUI"; }
  void* GetInterface(const char16_t* name) override;
  // "click", then the new state: selected in a group, toggled alone.
  bool Activate() override;
  // With init, a grouped option joins its group in the new manager.
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) override;
  // The button's node as a check button, checked while selected.
  void GetAxNodeData(AxNodeData* node) override;
  // The control base's behaviour; disabling keeps only the selected bit.
  void SetEnabled(bool enabled) override;
  // Return is swallowed, so only Space activates an option from the keyboard.
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  void PaintStatusImageGdi(HDC dc) override;
  void PaintTextGdi(HDC dc) override;

  // Nothing for the current state. Otherwise stores it and, with a manager, sends
  // "selectchanged" (after clearing the other members, in a group); a grouped option that
  // is cleared sends nothing. Every change is a state change to assistive technology.
  virtual void Selected(bool selected);
  bool IsSelected() const { return selected_; }
  const CUiString& GetGroup() const { return group_; }
  void SetGroup(const char16_t* group);

 private:
  bool selected_ = false;
  CUiString group_;
  ThemeColorValue selected_bk_color_;
  ThemeColorValue selected_text_color_;
  CUiString selected_image_;
  CUiString selected_hot_image_;
  // Stored only: an option never shows its pushed state.
  CUiString selected_pushed_image_;
  CUiString option_fore_image_;
};

}  // namespace UiLib
