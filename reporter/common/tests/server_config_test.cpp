/*
 * Feeds small XML documents to ParseConfigInfo and checks the ReportConfig it fills, then puts
 * that config to the functions that decide on updates, full dumps and the assist tool. The log
 * filter matcher is tested apart from the parser, on a filter built by hand. Tests that compare
 * log lines install a sink that writes to a local vector by reference, and take it away again
 * before the vector goes out of scope.
 */
#include "reporter/common/server_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reporter/common/report_log.h"

namespace pavoke::reporter {
namespace {

using ::testing::ElementsAre;

// Starts from a fresh ReportConfig, so nothing carries over from an earlier document. A failed
// parse marks the test as failed and prints the text, but the caller still gets the config and
// runs on.
ReportConfig Parse(const std::string& text, int status = 0) {
  ReportConfig config;
  EXPECT_TRUE(ParseConfigInfo(config, text.c_str(), status)) << text;
  return config;
}

TEST(ServerConfig, LogFiltersKeepOnlyNamedCountedOnesWithTheCountLimited) {
  // Six filters go in and four come out, in document order: net, ui, ok, huge. The one with count
  // 0 and the one without a name are dropped.
  const ReportConfig config = Parse(
      "<r><LC>"
      "<F><FN>net</FN><CT>5000</CT><DLL>a.dll</DLL><DLL>b.dll</DLL><HID>h</HID></F>"
      "<F><FN>ui</FN><CT>-3</CT><ADDR>0000000000001000</ADDR></F>"
      "<F><FN>zero</FN><CT>0</CT></F>"
      "<F><CT>5</CT></F>"
      "<F><FN>ok</FN><CT>12abc</CT></F>"
      "<F><FN>huge</FN><CT>99999999999999999999</CT></F>"
      "</LC></r>");
  EXPECT_EQ(config.seen, kSeenLogFilters);
  ASSERT_EQ(config.log_filters.size(), 4u);
  EXPECT_EQ(config.log_filters[0].fn, "net");
  // 5000 is cut to the limit of 999.
  EXPECT_EQ(config.log_filters[0].ct, 999u);
  EXPECT_THAT(config.log_filters[0].dll, ElementsAre("a.dll", "b.dll"));
  EXPECT_THAT(config.log_filters[0].hid, ElementsAre("h"));
  // A negative count ends at the limit too, while a zero count drops the filter.
  EXPECT_EQ(config.log_filters[1].ct, 999u);
  EXPECT_THAT(config.log_filters[1].addr, ElementsAre("0000000000001000"));
  // The leading digits of "12abc" count and the letters after them are ignored.
  EXPECT_EQ(config.log_filters[2].ct, 12u);
  // The twenty-digit number does not fit in 64 bits and still ends at the limit.
  EXPECT_EQ(config.log_filters[3].ct, 999u);
}

TEST(ServerConfig, AnElementIsHandledAgainOnlyAfterAnInvalidOne) {
  // FLAG 3 is invalid, so the second RE is still read and its message replaces the first one. FLAG
  // 1 is valid, so the third RE is passed over.
  ReportConfig config = Parse(
      "<r><RE><FLAG>3</FLAG><MSG>first</MSG></RE>"
      "<RE><FLAG>1</FLAG><VER>3000000</VER><MSG>second</MSG><UIN>42</UIN><UIN>43</UIN></RE>"
      "<RE><FLAG>2</FLAG><MSG>third</MSG></RE></r>");
  EXPECT_EQ(config.seen, kSeenUpdate);
  EXPECT_EQ(config.update.msg, "second");
  EXPECT_THAT(config.update.uin, ElementsAre(42u, 43u));
  EXPECT_TRUE(NeedUpdateForBug(config, 42, 2990000));   // 2.99.0
  EXPECT_FALSE(NeedUpdateForBug(config, 42, 3000000));  // 3.0.0 is not below 3000000
  EXPECT_FALSE(NeedUpdateForBug(config, 7, 2990000));   // not listed
  EXPECT_FALSE(HasUpdateLink(config));

  // An invalid FLAG keeps the texts the dialog shows but offers nothing.
  config = Parse("<r><RE><FLAG>7</FLAG><MSG>m</MSG><LINK>http://x/</LINK></RE></r>");
  // The seen bit stands for a valid element, so it stays clear although the message and link were
  // stored.
  EXPECT_EQ(config.seen, 0u);
  EXPECT_EQ(config.update.msg, "m");
  EXPECT_TRUE(HasUpdateLink(config));
  EXPECT_FALSE(NeedUpdateForBug(config, 0, 0));
}

TEST(ServerConfig, FullDumpRuleForEveryoneOrForListedAccounts) {
  std::vector<std::u16string> log;
  SetReportLogSink([&](const std::u16string& line) { log.push_back(line); });
  // -1 appears in none of the documents, so a call that leaves regflag alone can be told from one
  // that sets it.
  int regflag = -1;
  // FLAG 2 covers accounts that are not listed: there is no UIN here and account 5 still matches.
  ReportConfig config = Parse("<r><FDUMP><FLAG>2</FLAG><REGFLAG>1</REGFLAG></FDUMP></r>");
  EXPECT_TRUE(NeedSetFDumpFlag(config, 5, regflag));
  EXPECT_EQ(regflag, 1);

  // FLAG 1 restricts the rule to the listed accounts, so 5 matches and 6 does not.
  config = Parse("<r><FDUMP><FLAG>1</FLAG><REGFLAG>2</REGFLAG><UIN>5</UIN></FDUMP></r>");
  regflag = -1;
  EXPECT_TRUE(NeedSetFDumpFlag(config, 5, regflag));
  EXPECT_EQ(regflag, 2);
  EXPECT_FALSE(NeedSetFDumpFlag(config, 6, regflag));

  config = Parse("<r><FDUMP><FLAG>0</FLAG></FDUMP></r>");
  regflag = -1;
  EXPECT_FALSE(NeedSetFDumpFlag(config, 5, regflag));
  EXPECT_EQ(regflag, -1);
  // 56 is the length of the first document; the byte counts of the other two are left open. The
  // last document has no REGFLAG, which is logged as 0.
  EXPECT_THAT(log,
              ElementsAre(u"ParseConfigInfo: 56 bytes", u"parse fdump flag 2 regflag 1",
                          u"need set fdump flag 1", ::testing::_, u"parse fdump flag 1 regflag 2",
                          u"need set fdump flag 2", u"do not need set fdump flag 3", ::testing::_,
                          u"parse fdump flag 0 regflag 0", u"do not need set fdump flag 1"));
  SetReportLogSink(nullptr);
}

TEST(ServerConfig, AssistToolAndThePlElement) {
  // CT directly under the root is the assist tool element, unlike the CT inside a log filter,
  // which is its count. PL and Unknown set no bit in seen.
  const ReportConfig config = Parse(
      "<r><PL>9</PL><CT><FLAG>1</FLAG><UIN>77</UIN></CT><Unknown><FLAG>2</FLAG></Unknown></r>");
  EXPECT_EQ(config.seen, kSeenAssistTool);
  EXPECT_TRUE(NeedAssistToolForBug(config, 77));
  EXPECT_FALSE(NeedAssistToolForBug(config, 78));
}

TEST(ServerConfig, BadDocumentsGiveTheDefaults) {
  ReportConfig config;
  EXPECT_FALSE(ParseConfigInfo(config, nullptr, 1));
  // The status is stored even when the parse fails, as the 3 further down shows again.
  EXPECT_EQ(config.status, 1);
  EXPECT_FALSE(ParseConfigInfo(config, "", 2));
  EXPECT_FALSE(ParseConfigInfo(config, "no xml here", 3));
  EXPECT_FALSE(ParseConfigInfo(config, "<r><RE><FLAG>2</FLAG></r>", 3));  // mismatched
  // The mismatched document held an RE with a valid FLAG, yet nothing of it reached seen.
  EXPECT_EQ(config.seen, 0u);
  EXPECT_EQ(config.status, 3);

  config = Parse("<root/>", 0);  // a root without children
  EXPECT_EQ(config.seen, 0u);
  EXPECT_EQ(config.status, 0);

  // Negative versions and accounts out of range are left out; over-long texts are missing.
  config = Parse("<r><RE><FLAG>2</FLAG><VER>-99999999999</VER><MSG>" + std::string(5000, 'm') +
                 "</MSG><UIN>99999999999</UIN><UIN>-1</UIN><UIN>4294967295</UIN></RE></r>");
  EXPECT_EQ(config.update.ver, 0);
  EXPECT_EQ(config.update.msg, "");
  EXPECT_THAT(config.update.uin, ElementsAre(4294967295u));
  // Values too large for 32 bits are clamped to INT32_MAX, while the negative version above became
  // 0. The clamped flag is not a valid one, so seen stays 0.
  config = Parse("<r><RE><FLAG>99999999999</FLAG><VER>99999999999</VER></RE></r>");
  EXPECT_EQ(config.update.flag, INT32_MAX);
  EXPECT_EQ(config.update.ver, INT32_MAX);
  EXPECT_EQ(config.seen, 0u);
  EXPECT_FALSE(NeedUpdateForBug(config, 0, 0));
}

TEST(ServerConfig, LogFilterMatchesByModuleHashOrAddress) {
  // One hit in any of the three lists is enough, and letter case does not matter. Each of the next
  // three calls can match through one list alone.
  LogFilter filter{"net", 10, {"NetCore.DLL"}, {"ABCDEF"}, {"00007FF6123400AA"}};
  EXPECT_TRUE(IsValidLogFilter(filter, "at netcore.dll+0x10", u"x", u"y"));
  EXPECT_TRUE(IsValidLogFilter(filter, "", u"abcdef", u"y"));
  EXPECT_TRUE(IsValidLogFilter(filter, "", u"x", u"00007ff6123400aa"));
  std::vector<std::u16string> log;
  SetReportLogSink([&](const std::u16string& line) { log.push_back(line); });
  EXPECT_FALSE(IsValidLogFilter(filter, "other.dll", u"x", u"00007FF6123400AB"));
  // The sink went in after the matching calls, so these lines belong to the failed one: a line for
  // each comparison, then a summary. The hash is logged in lower case, the module and address as
  // the filter has them.
  EXPECT_THAT(log, ElementsAre(u"IsValidLogFilter: ModName[NetCore.DLL]",
                               u"IsValidLogFilter: CrashInfo[abcdef]",
                               u"IsValidLogFilter: ErrAdd[00007FF6123400AA] [00007FF6123400AB]",
                               u"GetDetail2: invalid filter. FilterName[net] LogCount[10]"));
  SetReportLogSink(nullptr);
}

}  // namespace
}  // namespace pavoke::reporter
