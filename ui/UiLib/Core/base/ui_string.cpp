/*
 * Stores null-terminated UTF-16 text either in the object's own buffer or in a malloc block, with
 * text_ pointing at whichever is in use. Assign and Append do the storage work, and the
 * constructors, operators and Replace go through them. No length or capacity is stored: the length
 * is counted from the text each time, and a heap block is known only to hold at least the current
 * text and its terminator.
 */
#include "ui/UiLib/Core/base/ui_string.h"
#include "platform/utf.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

namespace UiLib {

namespace {

int UnitLength(const char16_t* text) {
  return static_cast<int>(std::char_traits<char16_t>::length(text));
}

// Units before the terminator, looking at no more than `limit` units.
int BoundedLength(const char16_t* text, int limit) {
  int n = 0;
  while (n < limit && text[n] != u'\0') ++n;
  return n;
}

bool Within(const char16_t* p, const char16_t* first, const char16_t* last) {
  // std::less_equal gives a total order even for pointers into unrelated arrays, where the
  // built-in operators do not. The range is half-open: `last` itself is outside.
  std::less_equal<const char16_t*> le;
  return le(first, p) && !le(last, p);
}

}  // namespace

CUiString::CUiString() : text_(buffer_) { buffer_[0] = u'\0'; }

// text_ must point at the buffer before Assign runs, since Assign compares the two to decide
// whether there is a block to free.
CUiString::CUiString(const char16_t* text, int length) : text_(buffer_) {
  buffer_[0] = u'\0';
  Assign(text, length);
}

// A memberwise copy would share the other string's heap block or point into its buffer, so the
// text is copied instead.
CUiString::CUiString(const CUiString& other) : text_(buffer_) {
  buffer_[0] = u'\0';
  Assign(other.text_, other.GetLength());
}

CUiString::~CUiString() { FreeHeap(); }

int CUiString::GetLength() const { return UnitLength(text_); }

// Leaves the buffer's content alone; a caller that keeps using the string must write the text or
// terminator itself.
void CUiString::FreeHeap() {
  if (!IsInline()) std::free(text_);
  text_ = buffer_;
}

void CUiString::Assign(const char16_t* text, int length) {
  if (text == nullptr) text = u"";
  const int n = length < 0 ? UnitLength(text) : BoundedLength(text, length);
  // A source inside our own storage would be freed or overwritten before it is read.
  const char16_t* own_end = IsInline() ? buffer_ + kInlineUnits : text_ + GetLength() + 1;
  if (n > 0 && Within(text, text_, own_end)) {
    // The temporary lies outside our storage, so the nested call takes the direct path and
    // recursion stops after one level.
    const std::u16string copy(text, static_cast<size_t>(n));
    Assign(copy.c_str(), n);
    return;
  }
  if (n <= kMaxInline) {
    FreeHeap();
  } else if (IsInline()) {
    text_ = static_cast<char16_t*>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(char16_t)));
  } else if (GetLength() < n) {
    text_ = static_cast<char16_t*>(
        std::realloc(text_, (static_cast<size_t>(n) + 1) * sizeof(char16_t)));
  }
  std::memcpy(text_, text, static_cast<size_t>(n) * sizeof(char16_t));
  text_[n] = u'\0';
}

void CUiString::Append(const char16_t* text) {
  if (text == nullptr || text[0] == u'\0') return;
  const int old_length = GetLength();
  // Appending a string to itself arrives here; realloc could move the block and leave `text`
  // dangling, so such a source is copied first.
  const char16_t* own_end = IsInline() ? buffer_ + kInlineUnits : text_ + old_length + 1;
  if (Within(text, text_, own_end)) {
    const std::u16string copy(text);
    Append(copy.c_str());
    return;
  }
  const int add = UnitLength(text);
  const int new_length = old_length + add;
  const size_t bytes = (static_cast<size_t>(new_length) + 1) * sizeof(char16_t);
  if (new_length > kMaxInline) {
    if (IsInline()) {
      auto* block = static_cast<char16_t*>(std::malloc(bytes));
      // The terminator is not copied, because the appended text starts at its place and a new one
      // is written at the end.
      std::memcpy(block, buffer_, static_cast<size_t>(old_length) * sizeof(char16_t));
      text_ = block;
    } else {
      text_ = static_cast<char16_t*>(std::realloc(text_, bytes));
    }
  }
  std::memcpy(text_ + old_length, text, static_cast<size_t>(add) * sizeof(char16_t));
  text_[new_length] = u'\0';
}

void CUiString::Empty() {
  FreeHeap();
  buffer_[0] = u'\0';
}

CUiString& CUiString::operator=(const CUiString& other) {
  if (this != &other) Assign(other.text_, other.GetLength());
  return *this;
}

CUiString& CUiString::operator=(const char16_t* text) {
  Assign(text, -1);
  return *this;
}

CUiString& CUiString::operator=(const std::u16string& text) {
  // An embedded null ends the copy early, since Assign stops at the first terminator within the
  // given size.
  Assign(text.c_str(), static_cast<int>(text.size()));
  return *this;
}

CUiString& CUiString::operator+=(const CUiString& other) {
  Append(other.text_);
  return *this;
}

CUiString& CUiString::operator+=(const char16_t* text) {
  Append(text);
  return *this;
}

CUiString& CUiString::operator+=(char16_t unit) {
  const char16_t text[2] = {unit, u'\0'};
  // A zero unit makes an empty text, so nothing is appended.
  Append(text);
  return *this;
}

CUiString CUiString::operator+(const char16_t* text) const {
  CUiString result(*this);
  result.Append(text);
  return result;
}

int CUiString::Compare(const char16_t* text) const {
  if (text == nullptr) text = u"";
  const char16_t* a = text_;
  while (*a != u'\0' && *a == *text) {
    ++a;
    ++text;
  }
  // The sign gives the order and 0 means equal: "ab" against "abc" ends at 0 - 99 = -99.
  return static_cast<int>(*a) - static_cast<int>(*text);
}

void CUiString::MakeLower() {
  for (char16_t* p = text_; *p != u'\0'; ++p) {
    if (*p >= u'A' && *p <= u'Z') *p = static_cast<char16_t>(*p - u'A' + u'a');
  }
}

CUiString CUiString::Left(int count) const {
  const int length = GetLength();
  // The clamp matters: a negative length passed to the constructor would mean the whole text, not
  // an empty one.
  if (count < 0) count = 0;
  if (count > length) count = length;
  return CUiString(text_, count);
}

CUiString CUiString::Right(int count) const {
  const int length = GetLength();
  if (count < 0) count = 0;
  if (count > length) count = length;
  return CUiString(text_ + length - count, count);
}

CUiString CUiString::Mid(int start, int count) const {
  const int length = GetLength();
  if (start < 0 || start > length) return CUiString();
  // Comparing with the remaining length avoids overflow in start + count. For "hello", start 3 and
  // count 10 become count 2, giving "lo".
  if (count == -1 || count > length - start) count = length - start;
  if (count <= 0) return CUiString();
  return CUiString(text_ + start, count);
}

int CUiString::Find(const char16_t* text, int start) const {
  const int length = GetLength();
  if (text == nullptr) return -1;
  // A start equal to the length is accepted; only an empty pattern can match there.
  if (start != 0 && (start < 0 || start > length)) return -1;
  const size_t pos = std::u16string_view(text_, static_cast<size_t>(length)).find(text, start);
  return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

int CUiString::Find(char16_t unit) const {
  const size_t pos = std::u16string_view(text_).find(unit);
  return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

int CUiString::ReverseFind(char16_t unit) const {
  const size_t pos = std::u16string_view(text_).rfind(unit);
  return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

int CUiString::Replace(const char16_t* from, const char16_t* to) {
  // An empty pattern would match everywhere forever.
  if (from == nullptr || from[0] == u'\0') return 0;
  if (to == nullptr) to = u"";
  const int from_length = UnitLength(from);
  const int to_length = UnitLength(to);
  int count = 0;
  int pos = Find(from, 0);
  while (pos >= 0) {
    CUiString result(text_, pos);
    result.Append(to);
    result.Append(text_ + pos + from_length);
    *this = result;
    ++count;
    // Continuing behind the inserted text keeps it from being matched again. Replacing "a" by "aa"
    // in "aba" gives "aaba", resumes at 2, finds 3, gives "aabaa" and returns 2.
    pos = Find(from, pos + to_length);
  }
  return count;
}

std::string CUiString::ToUtf8() const { return pavoke::platform::Utf16ToUtf8(text_); }

}  // namespace UiLib
