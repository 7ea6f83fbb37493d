/*
 * Pins the exact text the report builder produces, from template expansion and version, time,
 * module and window lines to the two path checks. Most cases call one pure function and compare
 * its whole result, so a changed width, separator or line end fails here. Functions that take a
 * crash block get one from Block, which lays out the strings and numbers in raw bytes and hands
 * back the parsed copy.
 */
#include "reporter/analysis/crash_text.h"

#include <gtest/gtest.h>

#include "app/crash/block/crash_block.h"
#include "reporter/common/text_helpers.h"

namespace pavoke::reporter {
namespace {

// The buffer is sized from the strings and zeroed, so a field not set below reads as 0. The result
// of Take is dereferenced unchecked, so strings passed here must make a block it accepts.
CrashBlockCopy Block(const app::CrashBlockStrings& strings, uint16_t major, uint16_t minor,
                     uint32_t build, uint32_t session) {
  std::vector<uint8_t> bytes(app::CrashBlockSize(strings), 0);
  auto* block = reinterpret_cast<app::CrashReportBlock*>(bytes.data());
  app::WriteCrashBlockStrings(block, strings);
  block->VersionMajor = major;
  block->VersionMinor = minor;
  block->VersionBuild = build;
  block->Uin2 = session;
  return *CrashBlockCopy::Take(BlockLayout::k64, bytes);
}

TEST(CrashText, TemplateFillsKeysDropsUnknownOnesAndUnclosedText) {
  // Keys match exactly: $exception$ finds nothing beside Exception, and the blanks in "$ A $"
  // belong to the key. In "a$$b$A$" the pair $$ becomes one $, then $A$ becomes 1, giving "a$b1".
  const std::map<std::u16string, std::u16string> keys = {{u"A", u"1"}, {u"Exception", u"AV"}};
  struct Case {
    const char16_t* text;
    const char16_t* want;
  } cases[] = {
      {u"x$A$y", u"x1y"},       {u"x$B$y", u"xy"},      {u"$$", u"$"},
      {u"a$$b$A$", u"a$b1"},    {u"tail $A", u"tail "}, {u"$exception$|$Exception$", u"|AV"},
      {u"no keys", u"no keys"}, {u"$ A $", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandKeyTemplate(c.text, keys), c.want);

  const std::u16string t = CrashTextTemplate();
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(t.rfind(u"$OSINFO$\r\n$APPCALLNAME$ $VERINFO$ $TIME$\r\n" + std::u16string(40, u'-') +
                        u"\r\nType: $Exception$\r\n\r\nCallStack:\r\n",
                    0),
            0u);
  EXPECT_NE(t.find(u"\r\n" + std::u16string(107, u'-') + u"\r\nWindows:\r\n$WINDOWS$\r\n" +
                   std::u16string(107, u'-') + u"\r\n\r\n"),
            std::u16string::npos);
  EXPECT_EQ(t.find(std::u16string(108, u'-')), std::u16string::npos);
}

TEST(CrashText, VersionTimeAndSectionLines) {
  const app::CrashBlockStrings strings{u"app", u"App", u"app.exe", u"", u"C:\\a\\KX.exe"};
  // The widths are minimums: minor 2 becomes 02 and build 34 becomes 0034, while 123 and 123456
  // print in full.
  EXPECT_EQ(VersionText(Block(strings, 4, 2, 34, 0)), u"4.02.0034");
  EXPECT_EQ(VersionText(Block(strings, 10, 123, 123456, 0)), u"10.123.123456");
  EXPECT_EQ(ReportTimeText(2026, 1, 5, 7, 8, 9), u"2026/1/5 07:08:09");
  EXPECT_EQ(
      ModuleLine(0x400000, 0x3000, u"C:\\a\\b.exe", u"1.0.0.1,2026-01-01 00:00:00 GMT", 12345,
                 BlockLayout::k64),
      u"[0000000000400000,003000] C:\\a\\b.exe [1.0.0.1,2026-01-01 00:00:00 GMT] [12345]\r\n");
  EXPECT_EQ(ModuleLine(1, 0x12345678, u"p", u"", 0, BlockLayout::k32),
            u"[00000001,12345678] p [] [0]\r\n");
  EXPECT_EQ(ThirdPartyLine(u"p", u"(c)", u"Signer"), u"p,(c),Signer\r\n");
  WindowFacts w{1, 2, 3, 4, 5, 6, 7, 8, u"Cls", u"Title"};
  EXPECT_EQ(WindowLine(true, w, BlockLayout::k32),
            u"TopLevelHwnd 00000001:00000002,00000003,00000004,00000005,00000006,00000007,"
            u"00000008,    Cls,Title\r\n");
  // The label is padded to the width of TopLevelHwnd, so the handles of parent and child lines
  // align.
  EXPECT_EQ(WindowLine(false, w, BlockLayout::k32).substr(0, 23), u"   ChildHwnd 00000001:0");
}

TEST(CrashText, ReportModuleNameAndTheMessengerTest) {
  const app::CrashBlockStrings dorvel{u"d", u"D", u"d.exe", u"DorvelApp.EXE", u"C:\\d.exe"};
  // The fourth string decides: DorvelApp.EXE gives Uin2 in decimal, while the same name in lower
  // case with an argument after it gives the name passed in.
  EXPECT_EQ(GetReportModuleName(Block(dorvel, 1, 0, 0, 4242), "crasher.exe"), "4242");
  const app::CrashBlockStrings other{u"d", u"D", u"d.exe", u"dorvelapp.exe -x", u"C:\\d.exe"};
  EXPECT_EQ(GetReportModuleName(Block(other, 1, 0, 0, 4242), "crasher.exe"), "crasher.exe");
  EXPECT_TRUE(IsKXApp(u"C:\\Program Files\\KX\\KX.exe"));
  EXPECT_TRUE(IsKXApp(u"D:\\elsewhere\\KX.bin"));
  EXPECT_FALSE(IsKXApp(u"C:\\x\\kx.exe"));
  EXPECT_FALSE(IsKXApp(u"C:\\x\\KXA.exe"));
}

TEST(CrashText, OnlyDriveLetterModulePathsAreOpened) {
  for (const char16_t* path : {u"C:\\windows\\system32\\ntdll.dll", u"z:\\a.dll", u"D:\\"}) {
    EXPECT_TRUE(IsDriveLetterPath(path)) << static_cast<int>(path[0]);
  }
  for (const char16_t* path :
       {u"\\\\server\\share\\a.dll", u"\\\\.\\pipe\\a", u"\\\\?\\C:\\a.dll", u"\\??\\C:\\a.dll",
        u"//server/share/a.dll", u"C:a.dll", u"C:/a.dll", u"1:\\a.dll", u"a.dll", u"", u"C:",
        // No file name holds these: a name cut and marked is never another file's.
        u"C:\\long<cut>", u"C:\\a?.dll", u"C:\\a*.dll", u"C:\\a|b", u"C:\\a>b", u"C:\\\"a\""}) {
    EXPECT_FALSE(IsDriveLetterPath(path));
  }
}

}  // namespace
}  // namespace pavoke::reporter
