#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reporter/common/system_info_win.h"  // after gtest: the Windows headers define StrDup

#include <vector>

#include "reporter/common/report_log.h"
#include "testing/test_support.h"

namespace pavoke::reporter {
namespace {

using ::testing::ElementsAre;

TEST(SystemInfo, FileHashesAndTheHashOfAMissingFile) {
  testing::TempDir dir;
  std::vector<std::u16string> log;
  SetReportLogSink([&](const std::u16string& line) { log.push_back(line); });
  testing::WriteFile(dir.path() / "abc.bin", "abc");
  std::string big;
  for (int i = 0; i < 10000; ++i) big += "1234567890";  // read in many 4096-byte blocks
  testing::WriteFile(dir.path() / "big.bin", big);
  EXPECT_EQ(GetModuleHashStr(dir.win() + u"\\abc.bin"), u"900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(GetModuleHashStr(dir.win() + u"\\big.bin"), u"BBBF472AAE51B5AC1786F70474FFE7D8");
  const std::u16string missing = dir.win() + u"\\missing.bin";
  EXPECT_EQ(GetModuleHashStr(missing), u"D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_THAT(log, ElementsAre(u"GetModuleHashStr open file [" + missing + u"] fail errno[2]"));
  SetReportLogSink(nullptr);
}

TEST(SystemInfo, ConversionsCopyAsciiAndConvertTheRest) {
  EXPECT_EQ(Utf8ToWide("a\xE2\x82\xAC", -1), u"a\u20AC");
  EXPECT_EQ(Utf8ToWide("a\xE2\x82\xAC", 1), u"a");
  EXPECT_EQ(Utf8ToWide(nullptr, -1), u"");
  EXPECT_EQ(AnsiToWide("plain", -1), u"plain");
  EXPECT_EQ(WideToAnsi(u"plain", 3), "pla");
  EXPECT_EQ(AnsiToWide(nullptr, -1), u"");
  EXPECT_EQ(WideToAnsi(nullptr, -1), "");
  // Through the ANSI code page and back, whatever it is, for a character it has.
  const std::string ansi = WideToAnsi(u"ab\u00E9", -1);
  ASSERT_GT(ansi.size(), 2u);
  EXPECT_EQ(ansi.substr(0, 2), "ab");
  EXPECT_EQ(AnsiToWide(ansi.c_str(), -1), u"ab\u00E9");
}

TEST(SystemInfo, OsAndProcessorLine) {
  uint32_t platform = 0, major = 0, minor = 0, build = 0;
  ASSERT_TRUE(GetOsVersion(platform, major, minor, build));
  EXPECT_EQ(platform, 2u);
  EXPECT_LE(build, 0xFFFFu);
  const std::u16string name = GetOsName();
  EXPECT_FALSE(name.empty());
  const std::u16string line = GetOsCpuLine();
  EXPECT_TRUE(line.starts_with(name + u" "));
  EXPECT_NE(line.find(u" [Build "), std::u16string::npos);
  EXPECT_NE(line.find(u"\r\nCPU: " + GetCpuName()), std::u16string::npos);
  std::u16string user;
  ASSERT_TRUE(GetSessionUserName(user));
  EXPECT_FALSE(user.empty());
}

TEST(SystemInfo, ExceptionNameOfARecord) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = 0xC0000005;
  record.ExceptionAddress = reinterpret_cast<void*>(0x00007FF612340000);
  record.NumberParameters = 2;
  record.ExceptionInformation[0] = 1;
  record.ExceptionInformation[1] = 0x12345678;
  EXPECT_EQ(GetExceptionName(&record),
            u"EXCEPTION_ACCESS_VIOLATION\r\nError: Write address 0x12345678\r\n"
            u"Address: 00007FF612340000");
  EXPECT_EQ(GetExceptionName(static_cast<const EXCEPTION_RECORD*>(nullptr)), u"");
}

}  // namespace
}  // namespace pavoke::reporter
