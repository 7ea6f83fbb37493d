#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reporter/common/machine_id_win.h"  // after gtest: the Windows headers define StrDup

#include <vector>

#include "reporter/common/report_log.h"

namespace pavoke::reporter {
namespace {

// The real readers, once, under Wine: the identity is stable and its inputs are logged.
TEST(MachineIdWin, TheIdentityOfThisMachineIsStable) {
  std::vector<std::u16string> log;
  SetReportLogSink([&](const std::u16string& line) { log.push_back(line); });
  const uint32_t first = CMIDGenerator::Generate();
  EXPECT_EQ(CMIDGenerator::Generate(), first);
  SetReportLogSink(nullptr);
  ASSERT_FALSE(log.empty());
  const std::u16string& text = log.back();
  EXPECT_TRUE(text.starts_with(u"CMIDGenerator::Generate\r\nMAC: "));
  EXPECT_NE(text.find(u"\r\nMID: "), std::u16string::npos);
  std::string brand;
  EXPECT_TRUE(ReadCpuBrand(brand));  // an x86-64 processor has its brand string
  EXPECT_FALSE(brand.empty());
  std::vector<AdapterRecord> netbios;
  if (GetMACByNetBIOS(netbios)) EXPECT_LE(netbios.size(), 1u);  // narrowed by the chain
  std::string disk;
  if (ReadDiskId(disk)) EXPECT_FALSE(disk.empty());
  std::cout << "machine identity " << first << ", disk id '" << disk << "', cpu '" << brand
            << "'\n";
}

}  // namespace
}  // namespace pavoke::reporter
