/*
 * Checks the encoding, the report file's parsing and the reports themselves without the business
 * library or the system. The fixture gives the reporter fixed values and a send callback that
 * stores each call, and the tests decode the stored text back into a protocol message. Calls
 * append to one list, so the indexes in a test follow the order of its sends.
 */
#include "app/report/stat_report.h"

#include <gtest/gtest.h>

#include <absl/strings/escaping.h>

#include "protocol/commands.pb.h"

namespace pavoke::app {
namespace {

using namespace sorq::commands;

TEST(StatReport, Base64Vectors) {
  struct Case {
    std::string in, out;
  } cases[] = {{"abc", "YWJj"},
               {"ab", "YWI="},
               {"a", "YQ=="},
               {"foobar", "Zm9vYmFy"},
               {std::string("\0\xff\xfe", 3), "AP/+"},
               {"any carnal pleas", "YW55IGNhcm5hbCBwbGVhcw=="}};
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(ToBase64(c.in.data(), c.in.size(), &out), c.out.size());
    EXPECT_EQ(out, c.out);
  }
  std::string untouched = "keep";
  EXPECT_EQ(ToBase64("", 0, &untouched), 0u);
  EXPECT_EQ(untouched, "keep");
}

TEST(StatReport, ReportFilePieces) {
  using Pairs = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(ParseReportFile("8:1"), (Pairs{{8, 1}}));
  // Only two records survive: "x:y" has two parts without digits and gives 0 and 0, while "7:1:2"
  // has three parts and "14" has one.
  EXPECT_EQ(ParseReportFile("8:1;;x:y;7:1:2;14"), (Pairs{{8, 1}, {0, 0}}));
  EXPECT_EQ(ParseReportFile("8:1;7:1;"), (Pairs{{8, 1}, {7, 1}}));
  EXPECT_EQ(ParseReportFile("12abc:3x;"), (Pairs{{12, 3}}));
  EXPECT_EQ(ParseReportFile(""), Pairs{});
  // The record ":" passes the first split, but both its parts are empty and dropped, so it has no
  // pair.
  EXPECT_EQ(ParseReportFile(";;;:"), Pairs{});
}

struct Sent {
  std::string name, text;
  bool now;
};

class StatReporterTest : public ::testing::Test {
 protected:
  StatReporterTest()
      : reporter({[this](const std::string& n, const std::string& t, bool now) {
                    sent.push_back({n, t, now});
                  },
                  [] { return uint64_t{123456}; }, [] { return int64_t{1700000000}; },
                  [] { return std::string("Windows 10.0.19045 x64"); },
                  [] { return std::string("1.2.3.4"); }}) {
    // The flag is static and outlives each fixture, so a test that sets it would change the next
    // one without this reset.
    StatReporter::ReportInstantly() = false;
  }
  // The report carried in a sent text, decoded.
  template <typename Report>
  Report Decode(const Sent& s, const std::string& name) {
    EXPECT_EQ(s.name, name);
    EXPECT_EQ(s.text.rfind(name + ", ", 0), 0u);
    std::string bytes;
    // The 2 skips the comma and the space after the name.
    const std::string encoded = s.text.substr(name.size() + 2);
    EXPECT_TRUE(absl::Base64Unescape(absl::string_view(encoded.data(), encoded.size()), &bytes));
    Report r;
    EXPECT_TRUE(r.ParsePartialFromString(bytes));
    return r;
  }
  // Declared before the reporter, whose send callback writes here, so the list is built first and
  // destroyed last.
  std::vector<Sent> sent;
  StatReporter reporter;
};

TEST_F(StatReporterTest, CommonActionReportIsBuiltAndSentSingleOrInstantly) {
  reporter.ReportPcAppCommonAction(14, 32);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].now);
  auto r = Decode<PkStatPcAppCommonActionReport>(sent[0], kPcAppCommonActionReport);
  EXPECT_EQ(r.device_type(), "Windows 10.0.19045 x64");
  EXPECT_EQ(r.base_log().id(), kPcAppCommonActionReport);
  EXPECT_EQ(r.base_log().vid(), 123456u);
  EXPECT_EQ(r.base_log().app(), native_app);
  EXPECT_EQ(r.base_log().clienttime(), 1700000000);
  EXPECT_EQ(r.base_log().appversion(), "1.2.3.4");
  EXPECT_EQ(r.scene(), pk_pc_app_scene_status_window);
  EXPECT_EQ(r.action(), 32);
  EXPECT_FALSE(r.has_action_context());

  // The reporter built earlier must follow the change, so the flag is read at sending.
  StatReporter::ReportInstantly() = true;
  reporter.ReportPcAppCommonAction(100000, 0);  // an undeclared scene stays absent
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[1].now);
  EXPECT_FALSE(
      Decode<PkStatPcAppCommonActionReport>(sent[1], kPcAppCommonActionReport).has_scene());
}

TEST_F(StatReporterTest, CopyDataReportsGetTheAccountNumberOrPassUnchanged) {
  PkStatKeyboardActiveReport active;
  active.set_engine_version("e1");
  // This number must be replaced by the environment's 123456, while the engine version set beside
  // it must survive.
  active.mutable_base_log()->set_vid(9);
  ASSERT_TRUE(reporter.ForwardCopyDataReport(2, active.SerializeAsString()));
  auto a = Decode<PkStatKeyboardActiveReport>(sent[0], kKeyboardActiveReport);
  EXPECT_EQ(a.base_log().vid(), 123456u);
  EXPECT_EQ(a.engine_version(), "e1");

  ASSERT_TRUE(reporter.ForwardCopyDataReport(4, ""));  // no base_log: created
  EXPECT_EQ(Decode<PkStatCloudCandidateActionReport>(sent[1], kCloudCandidateActionReport)
                .base_log()
                .vid(),
            123456u);

  // Command 3 is encoded as received, with no account number added: 01 02 03 regroups as 0, 16, 8,
  // 3, hence "AQID".
  ASSERT_TRUE(reporter.ForwardCopyDataReport(3, std::string("\x01\x02\x03", 3)));
  EXPECT_EQ(sent[2].text, std::string(kCandidateClickReport) + ", AQID");
  ASSERT_TRUE(reporter.ForwardCopyDataReport(3, ""));
  EXPECT_EQ(sent[3].text, "pk_stat_candidate_click_report, ");

  // Garbage still goes out with what parsed and the account number.
  ASSERT_TRUE(reporter.ForwardCopyDataReport(2, std::string("\x0a\xff\xff", 3)));
  // The bytes before this open a length-delimited field 1 whose length is cut off, so parsing
  // fails, yet the fifth report is sent.
  EXPECT_EQ(sent.size(), 5u);
  EXPECT_FALSE(reporter.ForwardCopyDataReport(7, "x"));
  EXPECT_EQ(sent.size(), 5u);
}

}  // namespace
}  // namespace pavoke::app
