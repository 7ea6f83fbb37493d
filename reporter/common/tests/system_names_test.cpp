/*
 * Checks the texts for exceptions and Windows versions on plain numbers, without asking the
 * running system. The exception cases change one field of a record at a time to show which one
 * adds or removes the detail line. The version cases walk through a table of platform, major and
 * minor numbers.
 */
#include "reporter/common/system_names.h"

#include <gtest/gtest.h>

namespace pavoke::reporter {
namespace {

TEST(ExceptionName, AccessViolationNamesTheAccessAndTheAddress) {
  // The address has its upper bits set, yet the text shows 0x12345678: the detail line prints the
  // low 32 bits.
  ExceptionFacts record{0xC0000005, 0x00007FF612340000, 2, {1, 0xFFFF000012345678}};
  EXPECT_EQ(GetExceptionName(&record),
            u"EXCEPTION_ACCESS_VIOLATION\r\nError: Write address 0x12345678\r\n"
            u"Address: 00007FF612340000");
  record.parameters[0] = 0;
  // 28 skips the exception name (26 characters) and its line break; 36 covers the detail line and
  // the first four letters of the next one.
  EXPECT_EQ(GetExceptionName(&record).substr(28, 36), u"Error: Read address 0x12345678\r\nAddr");
  record.parameters[0] = 8;
  EXPECT_NE(GetExceptionName(&record).find(u"Error: Execute address 0x12345678\r\n"),
            std::u16string::npos);
  record.parameters[0] = 3;  // no access kind: no detail line
  EXPECT_EQ(GetExceptionName(&record), u"EXCEPTION_ACCESS_VIOLATION\r\nAddress: 00007FF612340000");
  record.parameters[0] = 1;
  // The kind is a known one again, but with a single parameter there is no address to print, so
  // the whole detail line goes.
  record.parameter_count = 1;
  EXPECT_EQ(GetExceptionName(&record), u"EXCEPTION_ACCESS_VIOLATION\r\nAddress: 00007FF612340000");
}

TEST(ExceptionName, UnknownCodesPrintAsPointers) {
  // The code has no name in the table and prints with 16 digits, like the address. The fields left
  // out here are zero.
  ExceptionFacts record{0xE06D7363, 0x1000};
  EXPECT_EQ(GetExceptionName(&record), u"00000000E06D7363\r\nAddress: 0000000000001000");
  EXPECT_EQ(GetExceptionName(nullptr), u"");
  EXPECT_EQ(ExceptionCodeName(0xC0000006), u"EXCEPTION_IN_PAGE_ERRO");
  EXPECT_EQ(ExceptionCodeName(0xC00000FD), u"EXCEPTION_STACK_OVERFLOW");
  EXPECT_EQ(ExceptionCodeName(0x80000003), u"EXCEPTION_BREAKPOINT");
}

TEST(OsName, FollowsThePlatformAndVersionTable) {
  // The service pack text matters in two rows: " C" turns 95 into OSR2 and " A" turns 98 into SE,
  // while " A" on 95 changes nothing. Version numbers without a name of their own fall back to a
  // "later" name, and the unknown platform 3 gives an empty one.
  struct Case {
    uint32_t platform, major, minor;
    const char16_t* sp;
    const char16_t* name;
  } cases[] = {
      {0, 3, 1, u"", u"Microsoft Win32s"},
      {1, 4, 0, u" C", u"Microsoft Windows 95 OSR2"},
      {1, 4, 0, u" A", u"Microsoft Windows 95"},
      {1, 4, 10, u" A", u"Microsoft Windows 98 SE"},
      {1, 4, 10, u"", u"Microsoft Windows 98"},
      {1, 4, 90, u"", u"Microsoft Windows Me"},
      {1, 4, 20, u"", u"Microsoft Windows Me later"},
      {1, 5, 0, u"", u"Microsoft Windows Me later"},
      {2, 4, 0, u"", u"Microsoft Windows NT"},
      {2, 5, 0, u"", u"Microsoft Windows 2000"},
      {2, 5, 1, u"", u"Microsoft Windows XP"},
      {2, 5, 2, u"", u"Microsoft Windows Server 2003"},
      {2, 5, 3, u"", u"Microsoft Windows Vista Later"},
      {2, 6, 0, u"", u"Microsoft Windows Vista"},
      {2, 6, 1, u"", u"Microsoft Windows Longhorn Server"},
      {2, 6, 2, u"", u"Microsoft Windows Vista Later"},
      {2, 10, 0, u"", u"Microsoft Windows Vista Later"},
      {3, 10, 0, u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OsNameFromVersion(c.platform, c.major, c.minor, c.sp), c.name)
        << c.platform << " " << c.major << "." << c.minor;
  }
}

}  // namespace
}  // namespace pavoke::reporter
