#include <gtest/gtest.h>

#include "reporter/common/report_config_win.h"  // after gtest: the Windows headers define StrDup

namespace pavoke::reporter {
namespace {

TEST(ReportConfigWin, ReadersGetCopiesOfTheParsedRecord) {
  EXPECT_EQ(CopyReportConfig().status, -1);
  EXPECT_EQ(CopyReportConfig().seen, 0u);
  ASSERT_TRUE(ParseProcessConfig("<r><CT><FLAG>2</FLAG></CT></r>", 0));
  ReportConfig copy = CopyReportConfig();
  EXPECT_EQ(copy.status, 0);
  EXPECT_TRUE(NeedAssistToolForBug(copy, 1));
  copy.seen = 0;  // a reader's copy is its own
  EXPECT_TRUE(NeedAssistToolForBug(CopyReportConfig(), 1));
  EXPECT_FALSE(ParseProcessConfig("", 2));
  EXPECT_EQ(CopyReportConfig().status, 2);
  EXPECT_EQ(CopyReportConfig().seen, 0u);
}

}  // namespace
}  // namespace pavoke::reporter
