// What the paint manager asks of a control that takes typed text (its "TextInput" interface):
// whether the input method belongs to it while it has the focus, and whether Tab is typed into
// it instead of moving the focus on.
#pragma once

namespace UiLib {

class ITextInputUI {
 public:
  // Editable now, in a field that takes composed text.
  virtual bool AcceptsImeInput() const = 0;
  virtual bool WantsTabKey() const = 0;

 protected:
  ~ITextInputUI() = default;
};

}  // namespace UiLib
