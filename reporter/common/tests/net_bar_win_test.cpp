#include <gtest/gtest.h>

#include "reporter/common/net_bar_win.h"  // after gtest: the Windows headers define StrDup
#include "platform/win32.h"

namespace pavoke::reporter {
namespace {

// No cafe program runs on the test machine. (Wine's own programs carry no company name; the
// PE checks read one from a program of their own.)
TEST(NetBarWin, TheTestMachineIsNoInternetCafe) {
  EXPECT_EQ(GetNetBarTag(), u"");
  EXPECT_FALSE(CheckProcessCompany(GetCurrentProcessId(), u""));
  EXPECT_FALSE(CheckProcessCompany(GetCurrentProcessId(), u"no such company"));
  EXPECT_FALSE(CheckProcessCompany(0xFFFFFFF0u, u"Wine"));
}

}  // namespace
}  // namespace pavoke::reporter
