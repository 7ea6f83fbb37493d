/*
 * Writes registry values of chosen length, type and termination, and checks what the bounded
 * reader makes of them. SetValue and Read share a key derived from the running test's name, so
 * both have to be called from inside a test.
 */
#include "app/base/install_path.h"

#include <gtest/gtest.h>

#include "platform/win32.h"

namespace pavoke::app {
namespace {

// Each test has a key of its own: the cases run in parallel processes.
std::u16string TestKey() {
  const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::u16string key = u"Software\\Veltrix\\PavokeTest\\";
  for (const char* p = name; *p; ++p) key.push_back(static_cast<char16_t>(*p));
  return key;
}

void SetValue(const std::u16string& text, DWORD type = REG_SZ, bool terminate = true) {
  HKEY key;
  // A failed assertion leaves only this helper, not the test that called it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TestKey().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // The registry stores the byte count it is given, so leaving out the terminator here really
  // yields an unterminated value.
  const DWORD bytes = static_cast<DWORD>((text.size() + (terminate ? 1 : 0)) * sizeof(char16_t));
  RegSetValueExW(key, kInstallPathValue, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                 bytes);
  RegCloseKey(key);
}

std::optional<std::u16string> Read() {
  return ReadUserRegistryString(TestKey().c_str(), kInstallPathValue, kInstallPathUnits);
}

TEST(InstallPath, LengthsAroundTheBufferSize) {
  struct Case {
    size_t units;
    // The longest text that is read has 259 units, 260 with its terminator; longer ones count as
    // absent and are not cut short.
    bool present;
  } cases[] = {{1, true},   {129, true},  {130, true}, {258, true},
               {259, true}, {260, false}, {400, false}};
  for (const Case& c : cases) {
    const std::u16string text(c.units, u'x');
    SetValue(text);
    const auto got = Read();
    EXPECT_EQ(got.has_value(), c.present) << c.units;
    if (c.present && got) {
      EXPECT_EQ(*got, text) << c.units;
    }
  }
}

TEST(InstallPath, UnterminatedWrongTypeEmptyAndMissingValues) {
  SetValue(u"C:\\Program Files\\Pavoke", REG_SZ, /*terminate=*/false);
  EXPECT_EQ(Read(), std::u16string(u"C:\\Program Files\\Pavoke"));
  SetValue(u"", REG_SZ);
  EXPECT_FALSE(Read().has_value());
  SetValue(u"C:\\x", REG_BINARY);
  EXPECT_FALSE(Read().has_value());
  // The last read meets no key at all, not merely a missing value.
  RegDeleteTreeW(HKEY_CURRENT_USER, TestKey().c_str());
  EXPECT_FALSE(Read().has_value());
}

}  // namespace
}  // namespace pavoke::app
