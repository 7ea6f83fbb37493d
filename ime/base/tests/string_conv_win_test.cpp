// The conversions against the system's own (MultiByteToWideChar, WideCharToMultiByte).
#include "ime/base/string_conv.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"

namespace pavoke::ime {
namespace {

std::u16string SystemToWide(const std::string& utf8) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::u16string out(n, u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string SystemToUtf8(const std::u16string& wide) {
  const auto* text = wide.data();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(wide.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

// Wine 8 differs in one corner: after E0, ED, F0 or F4 followed by a byte outside its narrower
// range it gives one U+FFFD for both bytes, where the Unicode practice used here (one for each
// maximal invalid start) gives two; those inputs are in string_conv_test.cpp only.
TEST(StringConvAgainstSystem, SameUnitsForValidAndInvalidInput) {
  const std::string inputs[] = {
      "plain",
      "Tolmak\xE8\xBE\x93\xE5\x85\xA5\xE6\xB3\x95",
      "\xF0\x9F\x98\x80",
      "a\x80z",
      "\xC0\xAF",
      "\xC1\xBF",
      "\xE4\xB8",
      "\xE4\xB8z",
      "\xF0\x9F\x98z",
      "\xFF\xFEx",
      "\xF5\x80\x80\x80",
      "\xEF\xBF\xBF",
      "\xE0\xA0\x80",
      "\xED\x9F\xBF",
      "\xF4\x8F\xBF\xBF",
  };
  for (const std::string& input : inputs) {
    ByteBuffer out;
    const int32_t n = Utf8ToWide(input.c_str(), &out);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(out.data()), n), SystemToWide(input))
        << input;
  }
}

TEST(StringConvAgainstSystem, SameBytesForPairsAndLoneSurrogates) {
  const std::u16string inputs[] = {
      u"plain",
      u"Tolmak输入法",
      u"\U0001F600\U0010FFFF",
      std::u16string(1, char16_t(0xD83D)) + u"x",
      std::u16string(1, char16_t(0xDE00)),
      std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}};
  for (const std::u16string& input : inputs) {
    ByteBuffer out;
    const int32_t n = WideToUtf8(input.c_str(), &out);
    EXPECT_EQ(std::string(static_cast<const char*>(out.data()), n), SystemToUtf8(input));
  }
}

}  // namespace
}  // namespace pavoke::ime
