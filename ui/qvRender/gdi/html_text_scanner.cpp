/*
 * Splits marked-up text into tokens, one per call, and reads the arguments of opening tags.
 * NextHtmlToken keeps no state: the caller passes a token's end back in as the next start, and
 * tracks raw mode and the treatment of blanks itself. Tokens point into the caller's text, which
 * must outlive them. The argument readers take the args and argsEnd of an opening tag and return
 * defaults when args is null.
 */
#include "ui/qvRender/gdi/html_text_scanner.h"

#include <climits>

#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/qvRender/gdi/image_description.h"

namespace UiLib {

namespace {

bool IsOpen(char16_t c) { return c == u'<' || c == u'{'; }
bool IsClose(char16_t c) { return c == u'>' || c == u'}'; }
bool IsTagLetter(char16_t c) { return c >= u'A' && c <= u'z'; }

bool IsRawEnd(const char16_t* p) {
  // Each comparison guards the next: a terminator fails its test and ends the chain, so nothing
  // past the end of the text is read.
  return IsOpen(p[0]) && p[1] == u'/' && p[2] == u'r' && IsClose(p[3]);
}

// The escape at p, or 0.
char16_t Escape(const char16_t* p) {
  if (p[0] == u'<' && (p[1] == u'{' || p[1] == u'}') && p[2] == u'>') return p[1];
  if (p[0] == u'{' && (p[1] == u'<' || p[1] == u'>') && p[2] == u'}') return p[1];
  return 0;
}

const char16_t* SkipBlanks(const char16_t* p) {
  while (*p == u' ') ++p;
  return p;
}

// Past the first '>' or '}' from p (or to the terminator).
const char16_t* TagEnd(const char16_t* p) {
  while (*p != u'\0' && !IsClose(*p)) ++p;
  return *p != u'\0' ? p + 1 : p;
}

const char16_t* ArgsEnd(const char16_t* p) {
  while (*p != u'\0' && !IsClose(*p)) ++p;
  return p;
}

bool EqualsIgnoreCase(const CUiString& word, const char16_t* lower) {
  CUiString copy(word);
  copy.MakeLower();
  return copy == lower;
}

// The next blank-separated word of [p, end), moving p past it.
CUiString NextWord(const char16_t** p, const char16_t* end) {
  const char16_t* q = *p;
  while (q < end && *q == u' ') ++q;
  const char16_t* start = q;
  while (q < end && *q != u' ') ++q;
  *p = q;
  return CUiString(start, static_cast<int>(q - start));
}

}  // namespace

HtmlToken NextHtmlToken(const char16_t* p, bool raw, bool blanksSeparate) {
  HtmlToken t;
  t.begin = p;
  t.end = p;
  if (p == nullptr || *p == u'\0') return t;
  // Tested before raw mode, so a new line is a token of its own inside raw text too.
  if (*p == u'\n') {
    t.kind = HtmlTokenKind::kNewLine;
    t.end = p + 1;
    return t;
  }
  if (raw) {
    if (IsRawEnd(p)) {
      t.kind = HtmlTokenKind::kCloseTag;
      t.tag = u'r';
      t.end = p + 4;
      return t;
    }
  } else if (IsOpen(*p)) {
    // The letter must stand alone, followed by a blank or a closing bracket: "<b>" is a tag, while
    // "<bold>" falls through and becomes text.
    if (IsTagLetter(p[1]) && (p[2] == u' ' || IsClose(p[2]))) {
      t.kind = HtmlTokenKind::kOpenTag;
      t.tag = p[1];
      t.args = SkipBlanks(p + 2);
      // For "<c #FF0000>x" args is at '#', argsEnd at '>' and end at 'x'. For "<b>" args and
      // argsEnd both point at '>', so the arguments are empty but not null.
      t.argsEnd = ArgsEnd(t.args);
      t.end = TagEnd(t.args);
      return t;
    }
    if (p[1] == u'/' && IsTagLetter(p[2])) {
      t.kind = HtmlTokenKind::kCloseTag;
      t.tag = p[2];
      t.end = TagEnd(p + 3);
      return t;
    }
    if (const char16_t c = Escape(p)) {
      t.kind = HtmlTokenKind::kEscape;
      t.escaped = c;
      t.end = p + 3;
      return t;
    }
    // Any other '<' or '{' is text: it starts a run.
  }
  if (*p == u' ' && blanksSeparate) {
    t.kind = HtmlTokenKind::kBlank;
    t.end = p + 1;
    return t;
  }
  t.kind = HtmlTokenKind::kText;
  // Starting one past p gives the run at least one character, even when that is a '<' that opened
  // no tag. Without it such a token would be empty and the caller would never advance.
  const char16_t* q = p + 1;
  while (*q != u'\0' && *q != u'\n') {
    if (raw ? IsRawEnd(q) : IsOpen(*q)) break;
    if (blanksSeparate && *q == u' ') break;
    ++q;
  }
  t.end = q;
  return t;
}

int32_t HtmlTagNumber(const char16_t* args) {
  return args != nullptr ? detail::ParseDecimal(args) : 0;
}

uint32_t HtmlTagColor(const char16_t* args) {
  if (args == nullptr) return 0;
  const char16_t* p = args;
  while (*p == u' ') ++p;
  if (*p == u'#') ++p;
  // Read as a signed number: eight digits of 0x80000000 and above stop at its largest value.
  uint32_t value = detail::ParseHex(p);
  // "#7FFF0000" gives 0xFF0000, but "#FFFF0000" is capped to 0x7FFFFFFF here and comes out as
  // 0xFFFFFF.
  if (value > static_cast<uint32_t>(INT32_MAX)) value = INT32_MAX;
  return value & 0xFFFFFF;
}

CUiString HtmlTagText(const char16_t* args, const char16_t* argsEnd) {
  if (args == nullptr || argsEnd < args) return CUiString();
  return CUiString(args, static_cast<int>(argsEnd - args));
}

HtmlFontArgs ParseHtmlFontArgs(const char16_t* args, const char16_t* argsEnd) {
  HtmlFontArgs out;
  if (args == nullptr) return out;
  const char16_t* p = args;
  out.face = NextWord(&p, argsEnd);
  const CUiString size = NextWord(&p, argsEnd);
  if (!size.IsEmpty()) {
    const char16_t* digits_end = nullptr;
    const int32_t value = detail::ParseDecimal(size.GetData(), &digits_end);
    if (digits_end != size.GetData()) {
      out.size = value;
    } else {
      // NextWord stops right after the word, so going back by its length puts p on its first
      // character. In "<f Arial bold>" the size stays 10 and the loop below reads "bold" again as
      // a style.
      p -= size.GetLength();  // a style word
    }
  }
  for (CUiString word = NextWord(&p, argsEnd); !word.IsEmpty(); word = NextWord(&p, argsEnd)) {
    if (EqualsIgnoreCase(word, u"bold")) out.bold = true;
    if (EqualsIgnoreCase(word, u"underline")) out.underline = true;
    if (EqualsIgnoreCase(word, u"italic")) out.italic = true;
  }
  return out;
}

HtmlImageArgs ParseHtmlImageArgs(const char16_t* args, const char16_t* argsEnd) {
  HtmlImageArgs out;
  if (args == nullptr) return out;
  // The copy ends where the arguments end. The pair scanner and the number parser know only a
  // terminator, and on the original text they could run on into what follows the tag. p and end
  // point into this copy.
  const CUiString text = HtmlTagText(args, argsEnd);
  const char16_t* p = text.GetData();
  const char16_t* end = p + text.GetLength();
  if (text.Find(u"file='") >= 0 || text.Find(u"res='") >= 0) {
    ForEachDescriptionPair(text.GetData(), [&](const CUiString& key, const CUiString& value) {
      if (key == u"file" || key == u"res") out.name = value;
      if (key == u"restype") out.resType = value;
    });
    // The numbers follow the last pair.
    const int last = text.ReverseFind(u'\'');
    // With "file='a.png' 4 2" the pair scan gives up at "4", which has no '=', and p lands after
    // the last quote, leaving " 4 2": count 4, index 2.
    p = last >= 0 ? text.GetData() + last + 1 : end;
  } else {
    out.name = NextWord(&p, end);
  }
  const char16_t* q = p;
  out.count = detail::ParseDecimal(q, &q);
  const int32_t index = detail::ParseDecimal(q, &q);
  // Raised before the index is checked, so that index 0 is valid whatever was written.
  if (out.count < 1) out.count = 1;
  out.index = index >= 0 && index < out.count ? index : 0;
  return out;
}

}  // namespace UiLib
