// The engine's wide string: UTF-16 text with an inline buffer for short texts.
#pragma once

#include <cstdint>
#include <string>

// The A/W guard macro of the Windows headers would hide the member of this name.
#undef LoadString

namespace UiLib {

class CUiString {
 public:
  // Texts of up to kMaxInline units live in the inline buffer; longer ones on the heap.
  static constexpr int kInlineUnits = 64;
  static constexpr int kMaxInline = 62;

  CUiString();
  // length -1: up to the terminator.
  CUiString(const char16_t* text, int length = -1);
  CUiString(const CUiString& other);
  ~CUiString();

  const char16_t* GetData() const { return text_; }  // never null
  int GetLength() const;
  bool IsEmpty() const { return text_[0] == u'\0'; }
  char16_t GetFirstChar() const { return text_[0]; }
  bool IsInline() const { return text_ == buffer_; }

  // Null text is the empty text; the string becomes the first `length` units (the whole
  // text when it is shorter).
  void Assign(const char16_t* text, int length = -1);
  void Append(const char16_t* text);
  void Empty();

  CUiString& operator=(const CUiString& other);
  CUiString& operator=(const char16_t* text);  // null empties
  CUiString& operator=(const std::u16string& text);
  CUiString& operator+=(const CUiString& other);
  CUiString& operator+=(const char16_t* text);  // null appends nothing
  CUiString& operator+=(char16_t unit);
  CUiString operator+(const char16_t* text) const;  // null gives a copy

  // Code-unit order, case-sensitive.
  int Compare(const char16_t* text) const;
  int Compare(const CUiString& other) const { return Compare(other.text_); }
  bool operator==(const CUiString& other) const { return Compare(other) == 0; }
  bool operator==(const char16_t* text) const { return Compare(text) == 0; }
  bool operator!=(const CUiString& other) const { return Compare(other) != 0; }
  bool operator!=(const char16_t* text) const { return Compare(text) != 0; }
  bool operator<(const CUiString& other) const { return Compare(other) < 0; }

  // Only A to Z change, as the C run time does in its default locale.
  void MakeLower();

  CUiString Left(int count) const;
  CUiString Right(int count) const;
  // count -1, or a count past the end: up to the end. start must lie within 0..length.
  CUiString Mid(int start, int count = -1) const;

  // -1 when absent; a start other than 0 that is negative or past the length gives -1.
  int Find(const char16_t* text, int start = 0) const;
  int Find(char16_t unit) const;
  int ReverseFind(char16_t unit) const;
  // Replaces every occurrence; the inserted text is not searched again. Returns the count.
  int Replace(const char16_t* from, const char16_t* to);

#ifdef PAVOKE_WINELIB
  // printf-style through the C run time's wide formatter; the count of units or -1.
  int __cdecl Format(const char16_t* format, ...);
  // Through wvsprintfW into 64 units; output beyond 63 units is cut.
  int __cdecl SmallFormat(const char16_t* format, ...);
  // The string-table entry `id` of the engine instance, in the engine's resource language
  // first, then in the default language. False leaves the string unchanged.
  bool LoadString(uint32_t id);
#endif

  // A surrogate pair becomes one four-byte sequence; a lone surrogate becomes U+FFFD.
  std::string ToUtf8() const;

 private:
  void FreeHeap();

  char16_t* text_;
  char16_t buffer_[kInlineUnits];
};

}  // namespace UiLib
