/*
 * Expands a template in one pass over its units with a four-state machine: plain text is copied,
 * and a dollar sign opens a name, a segment marker or an escape. Values set earlier are looked up
 * as each name closes and go in as they are, so dollar signs inside a value are not expanded.
 */
#include "reporter/analysis/text_template.h"

namespace pavoke::reporter {
namespace {

// Names are ASCII: the C run times of the builds classify other letters differently (and the
// Winelib one cannot be called with a 16-bit unit), so one rule holds for all of them.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAlnum(char16_t c) { return IsAlpha(c) || IsDigit(c); }

}  // namespace

bool TextTemplate::SetValue(const char16_t* name, const char16_t* value) {
  if (name == nullptr) return false;
  values_[name] = value != nullptr ? value : u"";
  return true;
}

const std::u16string& TextTemplate::Fill(std::u16string_view text) {
  enum class State { kText, kDollar, kMarker, kName };
  // Cleared before the text is read, so the text must not be a view of the previous result.
  result_.clear();
  State state = State::kText;
  size_t name_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    switch (state) {
      case State::kText:
        if (c == u'$') {
          state = State::kDollar;
        } else {
          result_ += c;
        }
        break;
      case State::kDollar:
        // A digit can only open a marker, so no name starting with one can be filled: "$1a$" ends
        // the fill at the 'a'.
        if (IsDigit(c)) {
          state = State::kMarker;
        } else if (IsAlpha(c) || c == u'_') {
          name_start = i;
          state = State::kName;
        } else if (c == u'$') {
          result_ += u'$';
          state = State::kText;
        } else if (c == u'>') {
          state = State::kText;
        } else {
          return result_;
        }
        break;
      case State::kMarker:
        if (c == u'<') {
          state = State::kText;
        } else if (!IsDigit(c)) {
          return result_;
        }
        break;
      case State::kName:
        if (c == u'$') {
          const auto found = values_.find(std::u16string(text.substr(name_start, i - name_start)));
          // An unknown name leaves nothing in the output, and the fill goes on.
          if (found != values_.end()) result_ += found->second;
          state = State::kText;
        } else if (!IsAlnum(c) && c != u'_' && c != u'.') {
          return result_;
        }
        break;
    }
  }
  return result_;
}

}  // namespace pavoke::reporter
