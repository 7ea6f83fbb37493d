// Fills the reporter's user-visible texts: "$Name$" placeholders from named values, "$$" as one
// dollar sign, and segment markers ("$12<", "$>") that vanish from the output.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pavoke::reporter {

class TextTemplate {
 public:
  // False for a null name; a null value counts as empty. Replaces an earlier value.
  bool SetValue(const char16_t* name, const char16_t* value);
  // Fills `text` once; a form the syntax does not allow ends the fill there, and the result is
  // what was produced before it. Valid until the next fill.
  const std::u16string& Fill(std::u16string_view text);

  const std::u16string& result() const { return result_; }

 private:
  std::u16string result_;
  std::map<std::u16string, std::u16string> values_;
};

}  // namespace pavoke::reporter
