/*
 * Checks the records built for the three messages: which keys each one holds, how the values are
 * derived and where long texts are cut. The tests start from a common set of fields, change what a
 * rule depends on, build a record and read it through Keys and Value. Free text such as accounts
 * and descriptions is Base64 and percent encoded in the record, so those checks decode it before
 * comparing. Limits apply to the UTF-8 bytes before that encoding, and a cut falls between
 * characters.
 */
#include "reporter/upload/report_record.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "reporter/common/text_helpers.h"
#include "reporter/upload/payload_codec.h"

namespace pavoke::reporter {
namespace {

// Returns the keys in the container's own order, so comparing the whole list checks the sorting as
// well as that no key is missing or extra.
std::vector<std::string> Keys(const ReportRecord& record) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.pairs()) keys.push_back(key);
  return keys;
}

// The marker "<missing>" keeps a key that was left out apart from one sent with an empty value;
// the detail tests rely on that difference.
std::string Value(const ReportRecord& record, const std::string& key) {
  auto it = record.pairs().find(key);
  return it == record.pairs().end() ? "<missing>" : it->second;
}

// The exception address has a non-zero upper half and the OS build a non-zero high word, so a
// builder that forgot to cut either one would fail. Optional inputs such as the account text, host
// name and silent flag keep their defaults for the tests to set.
ReportFields Fields() {
  ReportFields f;
  f.account_number = 123457;
  f.app_name = u"PavokeUpdate";
  f.version_major = 4;
  f.version_minor = 2;
  f.version_build = 301;
  f.tool_version = "5.1";
  f.lcid = 2052;
  f.exception_address = 0x00007FF6'12345678ull;
  f.crash_info = "Q1JBU0g%3D";
  f.error_offset = "4660";
  f.first_module = u"PavokeUpdate.exe";
  f.machine_id = 987654321;
  f.os_platform = 2;
  f.os_major = 10;
  f.os_minor = 0;
  f.os_build = 0x0001'4A63;  // build 19043 with a high word
  return f;
}

// U+4E2D is one UTF-16 unit but three bytes in UTF-8, which shows whether a limit counts
// characters or bytes.
std::u16string Cjk(size_t count) { return std::u16string(count, u'\u4E2D'); }

// Ordinal order puts capitals before small letters, so "detail1" comes after "Version". The log
// text gives the length of each value in place of the value.
TEST(ReportRecord, TextIsOrdinallySorted) {
  ReportRecord record;
  record.Set("detail1", "d");
  record.Set("Version", "3");
  record.Set("UserDescription", "u");
  record.Set("Account", "a");
  EXPECT_EQ(record.Text(), "Account=a&UserDescription=u&Version=3&detail1=d");
  EXPECT_EQ(record.LogText(), "Account(1) UserDescription(1) Version(1) detail1(1)");
  EXPECT_EQ(ReportRecord().Text(), "");
}

TEST(ReportRecord, Cmd3KeysAndValues) {
  ReportFields f = Fields();
  f.ext1 = 7;
  f.ext2 = 8;
  const ReportRecord record = BuildCMD3(f);
  EXPECT_EQ(Keys(record), (std::vector<std::string>{
                              "AppName", "AppVer", "Cmd", "CrashInfo", "ErrAdd", "Ext1", "Ext2",
                              "LCID", "MID", "ModBaseAddr", "ModuleName", "OSBuildNo", "OSID",
                              "OSMajVer", "OSMinVer", "ToolVer", "UIN", "UserAction", "Version"}));
  // The version is major * 1000000 + minor * 10000 + build: 4000000 + 20000 + 301. A build of
  // 70000 runs into the minor's digits and gives 4090000.
  EXPECT_EQ(Value(record, "AppVer"), "4020301");
  EXPECT_EQ(Value(record, "Cmd"), "3");
  // The build number is a 32-bit word of the block: all of it counts.
  f.version_build = 70000;
  EXPECT_EQ(Value(BuildCMD3(f), "AppVer"), "4090000");
  EXPECT_EQ(Value(BuildCMD4(f, DetailInput{}), "AppVer"), "4090000");
  EXPECT_EQ(Value(BuildCMD5(f, {1, 1, 1, 1, 1}), "AppVer"), "4090000");
  // Past 32 bits: the whole sum, for every message.
  for (const auto& [major, minor, build, text] :
       {std::tuple<uint16_t, uint16_t, uint32_t, const char*>{4294, 96, 7296, "4294967296"},
        {65535, 65535, 0xFFFFFFFFu, "70485317295"},
        {0, 0, 0xFFFFFFFFu, "4294967295"}}) {
    // The first row adds up to 4294000000 + 960000 + 7296 = 4294967296, exactly 2^32, which a
    // 32-bit sum would turn into 0.
    f.version_major = major;
    f.version_minor = minor;
    f.version_build = build;
    EXPECT_EQ(Value(BuildCMD3(f), "AppVer"), text);
    EXPECT_EQ(Value(BuildCMD4(f, DetailInput{}), "AppVer"), text);
    EXPECT_EQ(Value(BuildCMD5(f, {1, 1, 1, 1, 1}), "AppVer"), text);
  }
  f.version_major = 4;
  f.version_minor = 2;
  f.version_build = 301;
  // The checks from here on read the record built at the start, before the version was changed.
  // The address 0x00007FF6'12345678 is sent as 305419896.
  EXPECT_EQ(Value(record, "ErrAdd"), std::to_string(0x12345678u));  // low 32 bits only
  // 0x00014A63 loses its high word, and 0x4A63 is 19043.
  EXPECT_EQ(Value(record, "OSBuildNo"), "19043");
  EXPECT_EQ(Value(record, "ModuleName"), "PavokeUpdate.exe");
  EXPECT_EQ(Value(record, "ToolVer"), "5.1");
  EXPECT_EQ(Value(record, "UserAction"), "0");
  EXPECT_EQ(Value(record, "Version"), "3");
  EXPECT_EQ(Value(record, "Ext1"), "7");
}

// Turns on the optional parts of CMD3. With the restart command line and the block word set,
// ModuleName becomes 4711 in place of the first module's name. Ext3 is encoded because its "&" and
// "=" would otherwise split the record.
TEST(ReportRecord, Cmd3Conditions) {
  ReportFields f = Fields();
  f.tool_version.clear();
  f.restart_command_line = u"DorvelApp.EXE";
  f.block_word_48 = 4711;
  f.ext3 = u"a&b=c";
  f.internal_mode = true;
  f.host_name = u"tester";
  f.account_text = Cjk(30);
  ReportRecord record = BuildCMD3(f);
  EXPECT_EQ(Value(record, "ToolVer"), "4.2");
  EXPECT_EQ(Value(record, "ModuleName"), "4711");
  EXPECT_EQ(Value(record, "Ext3"), UrlEncodeBase64(std::string_view("a&b=c")));
  EXPECT_EQ(Value(record, "HostName"), "tester");
  // 30 CJK characters are 90 bytes: the first 20 (60 bytes) go.
  EXPECT_EQ(UrlDecodeBase64(Value(record, "Account")), ToUtf8(Cjk(20)));
  EXPECT_EQ(Value(record, "Contact"), "<missing>");  // not silent, no cafe tag

  // The fields carry over from step to step: silent mode alone gives a fixed contact, a cafe tag
  // then replaces it while silent is still on, and leaving internal mode removes the host name.
  f.silent = true;
  EXPECT_EQ(UrlDecodeBase64(Value(BuildCMD3(f), "Contact")), "a999;20");
  f.cafe_tag = u"Cafe;7";
  EXPECT_EQ(UrlDecodeBase64(Value(BuildCMD3(f), "Contact")), "Cafe;7");
  f.internal_mode = false;
  EXPECT_EQ(Value(BuildCMD3(f), "HostName"), "<missing>");
}

// CMD4 takes the account from the input and not from the block, and Ext1 is absent from the key
// list although ext1 is set. The full dump's stem goes in brackets before the description.
TEST(ReportRecord, Cmd4FullRecordOrderAndCuts) {
  ReportFields f = Fields();
  f.internal_mode = true;
  f.host_name = u"tester";
  f.account_text = u"block account";  // never in CMD4
  f.ext1 = 5;
  DetailInput input;
  input.description = u"It broke";
  input.account = Cjk(30);
  input.detail = true;
  input.full_dump_stem = u"PavokeUpdate_full";
  input.crash_text = u"crash text \u00E9";
  input.package = [](bool mid) { return std::string(mid ? "MID" : "MINI"); };
  const ReportRecord record = BuildCMD4(f, input);
  EXPECT_EQ(Keys(record),
            (std::vector<std::string>{"Account",   "AppName",     "AppVer",          "Cmd",
                                      "CrashInfo", "ErrAdd",      "HostName",        "LCID",
                                      "MID",       "ModBaseAddr", "ModuleName",      "OSBuildNo",
                                      "OSID",      "OSMajVer",    "OSMinVer",        "ToolVer",
                                      "UIN",       "UserAction",  "UserDescription", "Version",
                                      "detail1",   "detail2"}));
  EXPECT_EQ(Value(record, "Cmd"), "4");
  // The limit here is 50 bytes, not the 60 of CMD3: 16 characters take 48, and a 17th would need
  // 51.
  EXPECT_EQ(UrlDecodeBase64(Value(record, "Account")), ToUtf8(Cjk(16)));  // 48 of 50 bytes
  EXPECT_EQ(UrlDecodeBase64(Value(record, "UserDescription")), "[PavokeUpdate_full]It broke");
  EXPECT_EQ(UrlDecodeBase64(Value(record, "detail1")), "crash text \xC3\xA9");
  EXPECT_EQ(UrlDecodeBase64(Value(record, "detail2")), "MID");
}

TEST(ReportRecord, Cmd4CrashTextIsCutAtItsLimitBetweenCharacters) {
  // U+00E9 is two bytes: a text of them reaches the limit exactly; one more byte or one more
  // character is left out, never half a character.
  const size_t pairs = kDetailTextLimit / 2;
  const struct {
    std::u16string text;
    size_t sent;
  } cases[] = {
      {std::u16string(pairs - 1, u'\u00E9'), kDetailTextLimit - 2},
      {std::u16string(pairs, u'\u00E9'), kDetailTextLimit},
      {std::u16string(pairs, u'\u00E9') + u"x", kDetailTextLimit},
      {u"x" + std::u16string(pairs, u'\u00E9'), kDetailTextLimit - 1},
      {std::u16string(3 * pairs, u'\u00E9'), kDetailTextLimit},
  };
  for (const auto& c : cases) {
    DetailInput input;
    input.detail = true;
    input.crash_text = c.text;
    const std::string sent = UrlDecodeBase64(Value(BuildCMD4(Fields(), input), "detail1"));
    EXPECT_EQ(sent.size(), c.sent) << c.text.size();
    // Besides the size, the sent text must be a prefix of the full one, so the cut is made at the
    // end only.
    EXPECT_EQ(sent, ToUtf8(c.text).substr(0, sent.size()));
  }
}

// The builder asks for the mid package first. One byte over kMidPackageLimit makes it ask again
// for the mini one, hence two calls; a package of exactly the limit is still sent.
TEST(ReportRecord, Cmd4PackageFallsBackToTheMiniDumpAndEmptyIsLeftOut) {
  DetailInput input;
  input.detail = true;
  int calls = 0;
  input.package = [&](bool mid) {
    ++calls;
    return mid ? std::string(kMidPackageLimit + 1, 'x') : std::string("mini");
  };
  EXPECT_EQ(UrlDecodeBase64(Value(BuildCMD4(Fields(), input), "detail2")), "mini");
  EXPECT_EQ(calls, 2);
  input.package = [](bool mid) { return mid ? std::string(kMidPackageLimit, 'x') : "mini"; };
  EXPECT_EQ(UrlDecodeBase64(Value(BuildCMD4(Fields(), input), "detail2")).size(), kMidPackageLimit);
  // With both packages empty, detail2 is left out altogether, while the other parts of the record
  // are still built.
  input.package = [](bool) { return std::string(); };
  const ReportRecord record = BuildCMD4(Fields(), input);
  EXPECT_EQ(Value(record, "detail2"), "<missing>");
  EXPECT_EQ(Value(record, "detail1"), "");  // an empty crash text still goes
  EXPECT_EQ(Value(record, "UserDescription"), "<missing>");
  EXPECT_EQ(Value(record, "Account"), "<missing>");
}

// 0xFFFFFFFF marks an action as unset, and its key is left out. Zero is a real choice and is sent.
// Values are written as signed numbers, so 0xFFFFFFFE appears as -2. Keys keep the array position
// plus one, so the gaps at 2 and 5 are not closed up.
TEST(ReportRecord, Cmd5LeavesOutUnsetActions) {
  const uint32_t actions[5] = {1, 0xFFFFFFFFu, 0, 0xFFFFFFFEu, 0xFFFFFFFFu};
  const ReportRecord record = BuildCMD5(Fields(), actions);
  EXPECT_EQ(record.Text(),
            "AppName=PavokeUpdate&AppVer=4020301&Cmd=5&MID=987654321&ToolVer=5.1&UIN=123457&"
            "UserAction1=1&UserAction3=0&UserAction4=-2&Version=3");
}

}  // namespace
}  // namespace pavoke::reporter
