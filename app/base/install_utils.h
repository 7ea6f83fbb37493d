// Small helpers between the companion's windows and the installed input method: time and
// text conversions, the installed version, and the clipboard copy of the engine's text views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ime/base/wide_string.h"

namespace pavoke::app {

template <typename T>
class qvSingleton;

// UTC seconds since 1970-01-01.
uint64_t UnixTimeNow();

std::u16string Utf8ToWString(const std::string& text);

// The text read as UTF-8 with atol (leading blanks and a sign, then digits); 0 when empty.
int32_t WideStringToLong(ime::WideString text);

// "%Y-%m-%d %H:%M:%S" of the local time; empty for 0 or less.
ime::WideString FormatLocalTime(int64_t unix_seconds);

// The text-service DLL's file version "a.b.c.d", read at every call; empty when the DLL is
// missing.
ime::WideString GetInstalledVersion();

// Puts the engine's selected text on the clipboard as Unicode text; the start-up installs it
// as the text views' copy feature.
class TextViewTextCopyFeatureImpl {
 public:
  // The process's one copy feature, made on first use.
  static TextViewTextCopyFeatureImpl* getInstance();
  // An empty text puts an empty text on the clipboard. The text is copied into its block
  // before the clipboard is opened; when the clipboard cannot be opened or refuses the data
  // the block is freed and the clipboard stays as it was.
  void OnCopy(std::u16string_view text);

 private:
  friend class qvSingleton<TextViewTextCopyFeatureImpl>;
  TextViewTextCopyFeatureImpl() = default;
};

}  // namespace pavoke::app
