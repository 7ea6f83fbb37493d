// The text helpers every reporter file shares: UTF-8 for the report server, hexadecimal text,
// splitting, the expander of names between dollar signs and number parsing. UTF-16 is
// char16_t here, as in the rest of the reporter's portable code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pavoke::reporter {

// UTF-8 as the report server reads it: U+0000 as C0 80, a surrogate pair as one 4-byte
// sequence, any other surrogate as a 3-byte sequence of its own value. A negative length
// runs to the terminator. Characters are taken while the bytes stay within `limit`; the one
// that would cross it and all after it are dropped. A limit of 0 or below, or a null or
// empty text, gives an empty result.
std::string ToUtf8(const char16_t* text, ptrdiff_t length, int limit);
std::string ToUtf8(std::u16string_view text);

// Two upper-case digits per byte, high half first; with `blanks` a blank after every byte.
std::u16string BytesToHex(const uint8_t* bytes, size_t length, bool blanks);

// Empties the list; then every piece between separators and the piece after the last one,
// empty pieces included. An empty text gives no entries.
void SplitText(std::u16string_view text, char16_t separator, std::vector<std::u16string>& list);

// Splits a command line into arguments at blanks and tabs, with double quotes grouping.
void SplitCommandLine(std::u16string_view text, std::vector<std::u16string>& list);

// Cuts the text before the first `character`; the text stays whole without one.
void TruncateAtChar(std::u16string& text, char16_t character);

using KeyMap = std::map<std::u16string, std::u16string>;

// Replaces every "$name$" by its value in `values` (nothing when missing); "$$" gives one "$";
// a name still open at the end is dropped. A null template gives an empty text.
std::u16string ExpandKeyTemplate(const char16_t* text, const KeyMap& values);

// A value as the C run time prints "%p": upper-case hexadecimal, zero-padded to the width of
// a pointer of this build.
std::u16string PointerText(uint64_t value);

// Each value as "%p" followed by one blank.
std::u16string FormatPointerList(const uint64_t* values, size_t count);

// Decimal, or hexadecimal after "0x"/"0X", with leading white space and one "+" skipped and
// trailing white space allowed. False (value 0) for a null or empty text, a stray
// character or a value that does not fit 32 bits.
bool ParseUnsigned(const char16_t* text, uint32_t& value);

// Decimal text of a number, for log lines built without a formatter.
std::u16string DecimalText(uint64_t value);
std::u16string DecimalText(int64_t value);

}  // namespace pavoke::reporter
