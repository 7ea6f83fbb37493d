// A growable UTF-16 string on the C heap, the product's type for paths and Windows texts.
#pragma once

#include <cstdint>
#include <string>

#include "ime/base/byte_buffer.h"

namespace pavoke::ime {

class WideString {
 public:
  WideString() = default;
  WideString(const char16_t* text) { Assign(text); }  // NOLINT: paths are written as literals
  WideString(const WideString& other) { Assign(other.buffer_, other.length_); }
  WideString& operator=(const WideString& other);
  WideString(WideString&& other) noexcept;
  // Takes over the other's buffer and scratch; the other is left empty. Moving a string into
  // itself changes nothing.
  WideString& operator=(WideString&& other) noexcept;
  ~WideString() { Clear(); }

  // Replaces the content with `count` units of `text` (-1: up to its terminator; the count
  // must not exceed the text). A null or empty text or a count of 0 clears the string. The
  // buffer grows to exactly what is needed.
  void Assign(const char16_t* text, int32_t count = -1);
  // Appends `text`; the capacity grows by at least half its old value.
  WideString& Append(const char16_t* text);
  // Frees the buffer and the scratch space.
  void Clear();

  // Never null: "" when nothing is stored.
  const char16_t* c_str() const { return buffer_ != nullptr ? buffer_ : u""; }
  int32_t length() const { return length_; }
  int32_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }
  // A cleared string and an empty one are equal.
  bool Equals(const WideString& other) const;
  // True when every unit is a blank, tab, CR or LF (also for an empty string).
  bool IsBlank() const;

  // printf-style formatting (see wide_format.h) through a buffer of 4,096 units: the content
  // becomes (or gets appended) the text. Returns its number of units, or -1 when the text was
  // longer than 4,095 units and was cut there.
  int32_t Format(const char16_t* pattern, ...);
  int32_t AppendFormat(const char16_t* pattern, ...);

  // The content in UTF-8 ("" when empty), converted in the string's scratch space.
  std::string ToUtf8() const;
  std::u16string ToStdWString() const { return std::u16string(c_str(), length_); }

  // False when a component of the path, split at "\" or "/", is "..", alone or padded with
  // dots, blanks, tabs, CR or LF. Every path built from outside input is checked with it
  // before anything is created, written or removed.
  bool IsSafePath() const;

#if PAVOKE_WINELIB
  // File operations, in product_paths_win.cpp and file_helpers_win.cpp.

  // Sets the string to the installer's download path (data folder + "setup\PavokeSetup.exe")
  // and creates the "setup" folder.
  WideString& GetSetupPath();
  // Creates the folder chain; appends "\" unless the string ends with "\" or "/". False for
  // an empty or unsafe path or when the chain cannot be made (an existing folder is fine).
  bool CreateDirectories();
  // Deletes the file, clearing its read-only attribute first. False for an empty or unsafe
  // path or when the file is not deleted. (Not "DeleteFile": windows.h makes that a macro.)
  bool RemoveFile() const;
  // Opens or creates the file for reading and writing, not shared; INVALID_HANDLE_VALUE for
  // an empty or unsafe path or on failure.
  void* OpenReadWrite() const;
  // Deletes the folder with everything in it except the top-level entry named `keep`, then
  // tries to remove the folder itself, and returns whether that removal succeeded. Acts only
  // on a safe path strictly inside `allowed_root` (compared without case, "/" as "\"), and
  // returns false without touching anything otherwise.
  bool RemoveProductDirectory(WideString keep, const WideString& allowed_root) const;
#endif

 private:
  bool Reserve(int32_t capacity);

  char16_t* buffer_ = nullptr;
  int32_t length_ = 0;
  int32_t capacity_ = 0;
  mutable ByteBuffer scratch_;
};

}  // namespace pavoke::ime
