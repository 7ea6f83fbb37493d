// The printf-style formatting of the reporter's log lines, over UTF-16 and the same in every
// build: the arguments are captured with their types, so a format never reads past what the
// caller passed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace pavoke::reporter {

struct LogArg {
  enum class Kind { kSigned, kUnsigned, kPointer, kText };
  Kind kind;
  int64_t s = 0;
  uint64_t u = 0;
  std::u16string text;
};

template <typename T>
LogArg MakeLogArg(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return LogArg{LogArg::Kind::kUnsigned, 0, value ? 1u : 0u, {}};
  } else if constexpr (std::is_enum_v<T>) {
    return LogArg{LogArg::Kind::kSigned, static_cast<int64_t>(value), 0, {}};
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return LogArg{LogArg::Kind::kSigned, static_cast<int64_t>(value), 0, {}};
  } else if constexpr (std::is_integral_v<T>) {
    return LogArg{LogArg::Kind::kUnsigned, 0, static_cast<uint64_t>(value), {}};
  } else if constexpr (std::is_same_v<T, const char16_t*> || std::is_same_v<T, char16_t*>) {
    return LogArg{LogArg::Kind::kText, 0, 0, value ? std::u16string(value) : u"(null)"};
  } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
    const std::string_view narrow(value ? value : "(null)");
    return LogArg{LogArg::Kind::kText, 0, 0, std::u16string(narrow.begin(), narrow.end())};
  } else if constexpr (std::is_convertible_v<const T&, std::u16string_view>) {
    return LogArg{LogArg::Kind::kText, 0, 0, std::u16string(std::u16string_view(value))};
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    const std::string_view narrow(value);
    return LogArg{LogArg::Kind::kText, 0, 0, std::u16string(narrow.begin(), narrow.end())};
  } else if constexpr (std::is_pointer_v<T>) {
    return LogArg{LogArg::Kind::kPointer, 0, reinterpret_cast<uintptr_t>(value), {}};
  } else {
    static_assert(std::is_pointer_v<T>, "no log formatting for this type");
  }
}

// Formats as the C run time's wide printf does for the conversions the reporter uses: %s %S
// (text), %d %i %u %x %X %c, %p (as many upper-case digits as a pointer has), %% and the
// length prefixes h l ll I64 z, with flags "-0", a width and a precision. A conversion without
// an argument, or of the wrong kind, is written as it stands.
std::u16string FormatLogText(std::u16string_view format, std::initializer_list<LogArg> args);

}  // namespace pavoke::reporter
