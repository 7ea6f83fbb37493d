/*
 * Runs the Windows queries against real files and the running system: file hashes, code page
 * conversions, OS, processor and user names, file version text and exception records. Where the
 * answer depends on the machine, the tests check its shape or that two calls agree. PeHeaders
 * builds small header images with a chosen time stamp, and a callback supplied by the test takes
 * the place of the signature check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reporter/common/system_info_win.h"  // after gtest: the Windows headers define StrDup

#include <algorithm>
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
  // 100000 bytes make 24 full blocks of 4096 and a last one of 1696, so the short final read is
  // covered too.
  std::string big;
  for (int i = 0; i < 10000; ++i) big += "1234567890";  // read in many 4096-byte blocks
  testing::WriteFile(dir.path() / "big.bin", big);
  EXPECT_EQ(GetModuleHashStr(dir.win() + u"\\abc.bin"), u"900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(GetModuleHashStr(dir.win() + u"\\big.bin"), u"BBBF472AAE51B5AC1786F70474FFE7D8");
  const std::u16string missing = dir.win() + u"\\missing.bin";
  // This is the MD5 of no bytes, the same result an empty file would give. The log line is what
  // tells a missing file from an empty one; errno 2 is ENOENT.
  EXPECT_EQ(GetModuleHashStr(missing), u"D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_THAT(log, ElementsAre(u"GetModuleHashStr open file [" + missing + u"] fail errno[2]"));
  SetReportLogSink(nullptr);
}

TEST(SystemInfo, ConversionsCopyAsciiAndConvertTheRest) {
  EXPECT_EQ(Utf8ToWide("a\xE2\x82\xAC", -1), u"a\u20AC");
  // The length counts bytes, not characters: 1 takes the "a" and leaves the three-byte euro sign.
  // -1 means up to the terminator.
  EXPECT_EQ(Utf8ToWide("a\xE2\x82\xAC", 1), u"a");
  EXPECT_EQ(Utf8ToWide(nullptr, -1), u"");
  EXPECT_EQ(AnsiToWide("plain", -1), u"plain");
  EXPECT_EQ(WideToAnsi(u"plain", 3), "pla");
  EXPECT_EQ(AnsiToWide(nullptr, -1), u"");
  EXPECT_EQ(WideToAnsi(nullptr, -1), "");
  // Through the ANSI code page and back, whatever it is, for a character it has.
  const std::string ansi = WideToAnsi(u"ab\u00E9", -1);
  // The accented letter may take one byte or more, depending on the code page, so the exact size
  // is left open.
  ASSERT_GT(ansi.size(), 2u);
  EXPECT_EQ(ansi.substr(0, 2), "ab");
  EXPECT_EQ(AnsiToWide(ansi.c_str(), -1), u"ab\u00E9");
}

TEST(SystemInfo, OsAndProcessorLine) {
  uint32_t platform = 0, major = 0, minor = 0, build = 0;
  ASSERT_TRUE(GetOsVersion(platform, major, minor, build));
  // Platform 2 is VER_PLATFORM_WIN32_NT.
  EXPECT_EQ(platform, 2u);
  EXPECT_LE(build, 0xFFFFu);
  const std::u16string name = GetOsName();
  EXPECT_FALSE(name.empty());
  const std::u16string line = GetOsCpuLine();
  // The line has to agree with GetOsName and GetCpuName, whatever machine runs the test.
  EXPECT_TRUE(line.starts_with(name + u" "));
  EXPECT_NE(line.find(u" [Build "), std::u16string::npos);
  EXPECT_NE(line.find(u"\r\nCPU: " + GetCpuName()), std::u16string::npos);
  std::u16string user;
  ASSERT_TRUE(GetSessionUserName(user));
  EXPECT_FALSE(user.empty());
}

// DOS header pointing at offset 64, then 264 bytes of PE headers with the time stamp at 8.
std::string PeHeaders(uint32_t stamp, size_t pe_bytes) {
  // The buffer starts out all zero, so the fields not set below read as 0.
  std::string bytes(64 + pe_bytes, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  // The header offset is a four-byte little-endian field at 60. 64 fits in its lowest byte and the
  // other three are already zero.
  bytes[60] = 64;
  // The stamp takes bytes 8 to 11 of the PE headers, so anything shorter than 12 has no room for
  // it.
  if (pe_bytes >= 12) {
    // The length is given because the string would otherwise end at the first of the two null
    // bytes.
    bytes.replace(64, 4, std::string("PE\0\0", 4));
    // Lowest byte first: 0x60402B4F is stored as 4F 2B 40 60.
    for (int i = 0; i < 4; ++i) bytes[64 + 8 + i] = static_cast<char>(stamp >> (8 * i));
  }
  return bytes;
}

TEST(SystemInfo, FileInfoGivesVersionAndBuildTimeAndAsksTheSignerCheck) {
  testing::TempDir dir;
  int calls = 0;
  bool signed_ok = true;
  // signed_ok and calls are captured by reference, so the test can change the verdict and read the
  // count between calls.
  const SignerCheck check = [&](const std::u16string&, std::u16string& signer) {
    ++calls;
    signer = u"Test Signer";
    return signed_ok;
  };
  // "untouched" and 7 are markers: if they survive a call, the function did not write to that
  // output.
  std::u16string copyright = u"untouched";
  std::u16string signer;
  int untrusted = 7;

  // No version information: only the build time, and the signer check decides.
  testing::WriteFile(dir.path() / "bare.dll", PeHeaders(0x60402B4F, 264));  // 2021-03-04 00:35:27
  // The text is the version, a comma and the build time. Without a version it begins with the
  // comma.
  EXPECT_EQ(GetFileInfoText(dir.win() + u"\\bare.dll", copyright, signer, untrusted, check),
            u",2021-03-04 00:35:27 GMT");
  EXPECT_EQ(untrusted, 0);
  EXPECT_EQ(signer, u"Test Signer");
  EXPECT_EQ(copyright, u"untouched");
  signed_ok = false;
  GetFileInfoText(dir.win() + u"\\bare.dll", copyright, signer, untrusted, check);
  // untrusted is the reverse of the callback's answer: true gave 0 above, false gives 1 here.
  EXPECT_EQ(untrusted, 1);

  // Headers cut short: no build time.
  testing::WriteFile(dir.path() / "short.dll", PeHeaders(0x60402B4F, 100));
  // The stamp itself lies within these 100 bytes, but the 64-bit PE headers are 264 long and a
  // partial read is not used. With neither version nor time the comma goes too.
  EXPECT_EQ(GetFileInfoText(dir.win() + u"\\short.dll", copyright, signer, untrusted, check), u"");

  // A missing file: nothing asked, nothing changed.
  untrusted = 7;
  calls = 0;
  EXPECT_EQ(GetFileInfoText(dir.win() + u"\\none.dll", copyright, signer, untrusted, check), u"");
  EXPECT_EQ(GetFileInfoText(u"", copyright, signer, untrusted, check), u"");
  EXPECT_EQ(untrusted, 7);
  EXPECT_EQ(calls, 0);
}

TEST(SystemInfo, FileInfoOfASystemModuleHasItsFileVersion) {
  WCHAR system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  // WCHAR and char16_t are both 16 bits wide on Windows, which is what makes the cast work.
  const std::u16string path =
      std::u16string(reinterpret_cast<const char16_t*>(system)) + u"\\kernel32.dll";
  std::u16string copyright;
  std::u16string signer;
  int untrusted = 7;
  const std::u16string text =
      GetFileInfoText(path, copyright, signer, untrusted,
                      [](const std::u16string&, std::u16string&) { return false; });
  const size_t comma = text.find(u',');
  ASSERT_NE(comma, std::u16string::npos);
  // Three dots before the comma mean a version of four numbers.
  EXPECT_EQ(std::count(text.begin(), text.begin() + comma, u'.'), 3);
  EXPECT_TRUE(text.ends_with(u" GMT"));
  // 24 is the comma, 19 characters of date and time, and the four of " GMT".
  EXPECT_EQ(text.size() - comma, 24u);
  EXPECT_FALSE(copyright.empty());
  // Either verdict passes; what matters is that the marker 7 was replaced.
  EXPECT_TRUE(untrusted == 0 || untrusted == 1);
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
  // A bare nullptr has no record type, so the cast names the overload that takes a Windows record.
  EXPECT_EQ(GetExceptionName(static_cast<const EXCEPTION_RECORD*>(nullptr)), u"");
}

}  // namespace
}  // namespace pavoke::reporter
