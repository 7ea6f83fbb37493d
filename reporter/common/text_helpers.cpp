/*
 * Converts and takes apart text for the reporter: UTF-16 to UTF-8, bytes and numbers to text, text
 * to numbers, lists and filled-in templates. The functions share no state; each works on its
 * arguments and returns a string or writes to the caller's output. Null text is accepted where a
 * plain character pointer is taken, while byte and value arrays rely on the count given by the
 * caller.
 */
#include "reporter/common/text_helpers.h"

#include <climits>

namespace pavoke::reporter {
namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
// Narrower than IsSpace: a line break does not end a command line argument.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

// A negative length means up to the terminator. The limit counts output bytes, and a character
// that does not fit whole is left out, so the result never ends inside one.
std::string ToUtf8(const char16_t* text, ptrdiff_t length, int limit) {
  std::string out;
  if (text == nullptr || limit <= 0) return out;
  size_t n = 0;
  if (length < 0) {
    while (text[n] != 0) ++n;
  } else {
    n = static_cast<size_t>(length);
  }
  const size_t max = static_cast<size_t>(limit);
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    char bytes[4];
    size_t size = 0;
    // A null is written as two bytes, so the output holds no zero byte that a reader could take
    // for the end.
    if (c == 0) {
      bytes[0] = static_cast<char>(0xC0);
      bytes[1] = static_cast<char>(0x80);
      size = 2;
    } else if (IsHigh(c) && i + 1 < n && IsLow(text[i + 1])) {
      // Each half gives ten bits: D800 DE00 becomes 0x10000 + 0 + 0x200 = 0x10200, written as F0
      // 90 88 80.
      const uint32_t cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) +
                          (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
      bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
      bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
      size = 4;
    } else if (IsHigh(c) || IsLow(c)) {
      // A surrogate without its partner is no character: the replacement character stands in,
      // so that what is sent is always well-formed UTF-8.
      bytes[0] = static_cast<char>(0xEF);
      bytes[1] = static_cast<char>(0xBF);
      bytes[2] = static_cast<char>(0xBD);
      size = 3;
    } else if (c < 0x80) {
      bytes[0] = static_cast<char>(c);
      size = 1;
    } else if (c < 0x800) {
      // U+00E9 gives C3 A9: the top bits are 3 and the low six are 0x29.
      bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      size = 2;
    } else {
      // U+20AC gives E2 82 AC from the parts 2, 02 and 2C.
      bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      size = 3;
    }
    // Stopping here, not skipping ahead, keeps the output a true beginning of the text: a shorter
    // character further on must not fill the gap.
    if (out.size() + size > max) break;
    out.append(bytes, size);
    // Four bytes come from a surrogate pair alone, so its second half is stepped over.
    if (size == 4) ++i;
  }
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  // The length comes from the view, so nulls inside the text are encoded and do not end it. A
  // default view with null data is caught by the null check.
  return ToUtf8(text.data(), static_cast<ptrdiff_t>(text.size()), INT_MAX);
}

std::u16string BytesToHex(const uint8_t* bytes, size_t length, bool blanks) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(length * (blanks ? 3 : 2));
  for (size_t i = 0; i < length; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
    if (blanks) out += u' ';
  }
  return out;
}

void SplitText(std::u16string_view text, char16_t separator, std::vector<std::u16string>& list) {
  list.clear();
  // Without this return an empty text would give one empty piece.
  if (text.empty()) return;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    if (end == std::u16string_view::npos) {
      list.emplace_back(text.substr(start));
      return;
    }
    list.emplace_back(text.substr(start, end - start));
    // After a separator at the very end, start equals the text size. find then finds nothing and
    // substr yields the empty last piece.
    start = end + 1;
  }
}

// Appends to the list without clearing it. Outside quotes, blanks end an argument; inside, they
// belong to it until the closing quote.
void SplitCommandLine(std::u16string_view text, std::vector<std::u16string>& list) {
  std::u16string current;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (quoted) {
      if (c == u'"') {
        list.push_back(current);  // kept even when empty: "" is an argument
        current.clear();
        quoted = false;
      } else {
        current += c;
      }
      continue;
    }
    if (IsBlank(c)) {
      if (!current.empty()) list.push_back(current);
      current.clear();
    } else if (c == u'"') {
      if (i + 1 < text.size() && text[i + 1] == u'"') {
        // Both quotes are passed over and the argument in progress goes on, so a pair followed by
        // x gives x.
        ++i;
      } else if (i > 0 && !IsBlank(text[i - 1])) {
        // A quote opens an argument only at the start of the text or after a blank; elsewhere it
        // is an ordinary character.
        current += c;
      } else {
        quoted = true;
      }
    } else {
      current += c;
    }
  }
  while (!current.empty() && IsSpace(current.back())) current.pop_back();
  // The last argument has no blank or quote after it to store it. This also stores the text of a
  // quote that was never closed.
  if (!current.empty()) list.push_back(current);
}

void TruncateAtChar(std::u16string& text, char16_t character) {
  const size_t at = text.find(character);
  // The character itself is removed as well; a text without it stays as it is.
  if (at != std::u16string::npos) text.resize(at);
}

// Copies text until a dollar sign, then collects a name up to the next one and writes its value.
// An unknown name writes nothing, and a name still open at the end is lost.
std::u16string ExpandKeyTemplate(const char16_t* text, const KeyMap& values) {
  std::u16string out;
  if (text == nullptr) return out;
  std::u16string name;
  bool open = false;
  for (const char16_t* p = text; *p != 0; ++p) {
    if (!open) {
      if (*p == u'$') {
        open = true;
        name.clear();
      } else {
        out += *p;
      }
    } else if (*p == u'$') {
      open = false;
      if (name.empty()) {
        out += u'$';
      } else if (auto it = values.find(name); it != values.end()) {
        out += it->second;
      }
    } else {
      name += *p;
    }
  }
  return out;
}

std::u16string PointerText(uint64_t value) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  // Two digits for each byte of a pointer: in a 32-bit build the width is 8 and the upper half of
  // the value is not printed.
  const int digits = static_cast<int>(sizeof(void*) * 2);
  std::u16string out(digits, u'0');
  // Filled from the right, so the positions above the highest digit keep the zeros from the
  // constructor or get zeros from the shifted value.
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = kDigits[value & 0x0F];
    value >>= 4;
  }
  return out;
}

std::u16string FormatPointerList(const uint64_t* values, size_t count) {
  std::u16string out;
  for (size_t i = 0; i < count; ++i) {
    out += PointerText(values[i]);
    out += u' ';
  }
  return out;
}

bool ParseUnsigned(const char16_t* text, uint32_t& value) {
  // Set first, so that each failing return leaves 0 behind.
  value = 0;
  if (text == nullptr || *text == 0) return false;
  const char16_t* p = text;
  while (IsSpace(*p)) ++p;
  // One plus sign is accepted. A minus or a second plus is no digit, so the loop stops at once and
  // the check for leftovers fails.
  if (*p == u'+') ++p;
  uint32_t v = 0;
  if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
    p += 2;
    for (;; ++p) {
      int d;
      if (*p >= u'0' && *p <= u'9') {
        d = *p - u'0';
      } else if (*p >= u'a' && *p <= u'f') {
        d = *p - u'a' + 10;
      } else if (*p >= u'A' && *p <= u'F') {
        d = *p - u'A' + 10;
      } else {
        break;
      }
      // Above this the shift would push out the top four bits: 0x100000000 is refused at its ninth
      // digit.
      if (v > 0x0FFFFFFFu) return false;
      v = (v << 4) | static_cast<uint32_t>(d);
    }
  } else {
    for (; *p >= u'0' && *p <= u'9'; ++p) {
      // 429496729 is the largest value whose tenfold still fits in 32 bits. That leaves the added
      // digit as the one thing that can wrap, which the check after it catches.
      if (v > 429496729u) return false;
      const uint32_t next = v * 10 + static_cast<uint32_t>(*p - u'0');
      if (next < v * 10) return false;
      v = next;
    }
  }
  while (IsSpace(*p)) ++p;
  // Anything left after the number and its trailing space, as in "12a" or "1 2", makes the whole
  // text invalid.
  if (*p != 0) return false;
  value = v;
  return true;
}

std::u16string DecimalText(uint64_t value) {
  std::u16string out;
  // The loop runs once even for 0, which gives "0". The lowest digit comes out first, hence the
  // insertion at the front.
  do {
    out.insert(out.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return out;
}

std::u16string DecimalText(int64_t value) {
  if (value >= 0) return DecimalText(static_cast<uint64_t>(value));
  // Negated as an unsigned number, because the smallest int64_t has no positive counterpart: it
  // gives 9223372036854775808 after the minus sign.
  return u"-" + DecimalText(static_cast<uint64_t>(0) - static_cast<uint64_t>(value));
}

}  // namespace pavoke::reporter
