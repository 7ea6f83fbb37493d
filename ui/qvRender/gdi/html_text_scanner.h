// The marked-up text language of the GDI text functions, read one token at a time: tags
// "<b>" or "{b}" with their closing forms, the escapes "<{>", "<}>", "{<}" and "{>}", raw
// text between "<r>" and "</r>", new lines, blanks and runs of text. Laying the tokens out is
// the drawing's business; a run may be taken only in part.
#pragma once

#include <cstdint>

#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

enum class HtmlTokenKind { kEnd, kText, kBlank, kNewLine, kOpenTag, kCloseTag, kEscape };

struct HtmlToken {
  HtmlTokenKind kind = HtmlTokenKind::kEnd;
  const char16_t* begin = nullptr;  // the token's text
  const char16_t* end = nullptr;    // where the next token starts
  char16_t tag = 0;                 // tags: the letter
  const char16_t* args = nullptr;   // opening tags: after the letter and its blanks
  const char16_t* argsEnd = nullptr;
  char16_t escaped = 0;  // escapes: the character drawn
};

// The token at `text`. In raw mode everything up to "</r>", "</r}", "{/r>" or "{/r}" (a
// closing "r" tag) is text; `blanksSeparate` (false inside a round background) makes each
// blank a token of its own. Text tokens stop before a new line, a "<" or "{" (outside raw
// mode) or, with `blanksSeparate`, a blank.
HtmlToken NextHtmlToken(const char16_t* text, bool raw, bool blanksSeparate);

// Tag arguments. Numbers are decimal, colours hexadecimal after an optional '#', read as a
// signed 32-bit number (larger values are 0x7FFFFFFF) of which the low 24 bits are kept.
int32_t HtmlTagNumber(const char16_t* args);
uint32_t HtmlTagColor(const char16_t* args);
// The argument text up to its end.
CUiString HtmlTagText(const char16_t* args, const char16_t* argsEnd);

// "<f face size words>": size 10 when absent; the words bold, underline, italic in any case.
struct HtmlFontArgs {
  CUiString face;
  int32_t size = 10;
  bool bold = false;
  bool underline = false;
  bool italic = false;
};
HtmlFontArgs ParseHtmlFontArgs(const char16_t* args, const char16_t* argsEnd);

// "<i name count index>" or "<i file='...' restype='...' count index>": count below 1 is 1,
// an index outside 0 .. count - 1 is 0.
struct HtmlImageArgs {
  CUiString name;
  CUiString resType;
  int32_t count = 1;
  int32_t index = 0;
};
HtmlImageArgs ParseHtmlImageArgs(const char16_t* args, const char16_t* argsEnd);

}  // namespace UiLib
