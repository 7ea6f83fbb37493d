/*
 * Checks how the machine identity is derived: which network adapter is chosen, and how the
 * collected texts become one number. The adapter tests feed hand-made records through the filter
 * chain, which narrows a list in place, while the hash test pins exact values because a changed
 * formula would give every machine a new identity.
 */
#include "reporter/common/machine_id.h"

#include <gtest/gtest.h>

#include <vector>

namespace pavoke::reporter {
namespace {

AdapterRecord Adapter(std::vector<uint8_t> bytes, std::string description) {
  AdapterRecord r;
  // Copies the six bytes given; the rest of the address keeps its initial value, hence the
  // trailing "0000" in the expected MacText.
  std::copy(bytes.begin(), bytes.end(), r.address.begin());
  r.description = std::move(description);
  return r;
}

TEST(MachineId, HashesTheThreeTextsJoined) {
  Md5Digest digest{};
  // The digest handed back is the MD5 of "abc", the three texts joined without a separator. The
  // log text below shows it as the GUID.
  EXPECT_EQ(MachineIdOf("a", "b", "c", &digest), 114344962u);
  EXPECT_EQ(MachineIdLogText("c", "d", "a", "b", digest, 114344962u),
            "CMIDGenerator::Generate\r\nMAC: c (d)\r\nHarddiskID: a\r\nCPUTrademark: b\r\n\r\n"
            "GUID: 900150983CD24FB0D6963F7D28E17F72\r\nMID: 114344962");
  // All three missing: the hash of the MD5 of nothing.
  const uint8_t empty_md5[] = {0xD4, 0x1D, 0x8C, 0xD9, 0x8F, 0x00, 0xB2, 0x04,
                               0xE9, 0x80, 0x09, 0x98, 0xEC, 0xF8, 0x42, 0x7E};
  // The number is ElfHash over the 16 raw digest bytes, not over their hex text.
  EXPECT_EQ(MachineIdOf("", "", ""), ElfHash(empty_md5, 16));
  EXPECT_EQ(MacText(Adapter({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "")), "001A2B3C4D5E0000");
}

TEST(MachineId, TheFilterChainChoosesOneStableAdapter) {
  const auto vmware = Adapter({0x00, 0x50, 0x56, 0xC0, 0x00, 0x01}, "VMware Virtual Ethernet");
  const auto vmware2 = Adapter({0x00, 0x50, 0x56, 0xC0, 0x00, 0x08}, "VMware Network Adapter");
  const auto wired = Adapter({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "Realtek PCIe GbE");
  const auto wireless = Adapter({0x00, 0x0B, 0x00, 0x00, 0x00, 0x01}, "Intel Wireless-AC");
  const auto wireless2 = Adapter({0x00, 0x0C, 0x00, 0x00, 0x00, 0x01}, "USB WiFi");
  const auto loopback = Adapter({0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, "Software Loopback");
  const auto ras = Adapter({0x20, 0x41, 0x52, 0x41, 0x53, 0x20}, "WAN Miniport");
  const auto gbk = Adapter({0x00, 0x01, 0x00, 0x00, 0x00, 0x01}, "\xCE\xDE\xCF\xDF adapter");
  struct Case {
    const char* what;
    std::vector<AdapterRecord> list;
    AdapterRecord want;
  } cases[] = {
      {"virtual and wired: the wired one", {vmware, wired}, wired},
      {"all virtual: the smallest of all", {vmware2, vmware}, vmware},
      {"a wireless keyword loses to a larger wired address", {wireless, wired}, wired},
      {"two wireless: the smallest", {wireless2, wireless}, wireless},
      {"one adapter is taken unfiltered", {loopback}, loopback},
      {"RAS bytes in the address are dial-up", {ras, wireless2}, wireless2},
      {"a GBK wireless description", {gbk, wired}, wired},
  };
  // Taken by non-const reference, since FilterAdapters cuts the list itself down to the chosen
  // record.
  for (Case& c : cases) {
    FilterAdapters(c.list);
    ASSERT_EQ(c.list.size(), 1u) << c.what;
    EXPECT_EQ(c.list[0].address, c.want.address) << c.what;
  }
  std::vector<AdapterRecord> none;
  // An empty list is reported as false, so a caller can tell that there is no adapter to read.
  EXPECT_FALSE(ExcludeVirtualAdapters(none));
  EXPECT_FALSE(ChooseAdapter(none));
}

TEST(MachineId, EqualAddressesKeepTheEarliest) {
  // The descriptions differ only to show which record survived the tie.
  std::vector<AdapterRecord> list = {Adapter({1, 2, 3, 4, 5, 6}, "first"),
                                     Adapter({1, 2, 3, 4, 5, 6}, "second")};
  ASSERT_TRUE(ChooseAdapter(list));
  EXPECT_EQ(list[0].description, "first");
}

}  // namespace
}  // namespace pavoke::reporter
