/*
 * Checks how a list of running processes becomes an internet cafe tag such as "a2c8;30": a letter
 * and a table position for each match, then a score. The company check is replaced by a fixed map,
 * so no real process is asked.
 */
#include "reporter/common/net_bar.h"

#include <gtest/gtest.h>

#include <vector>

namespace pavoke::reporter {
namespace {

// The company check answers from a map of process ids to company names.
CompanyCheck Companies(std::vector<std::pair<uint32_t, std::u16string>> companies) {
  // Captures the map by value, because the returned check outlives the argument. An unknown
  // process id gives false.
  return [companies](uint32_t pid, const std::u16string& text) {
    for (const auto& [id, name] : companies) {
      if (id == pid) return name.find(text) != std::u16string::npos;
    }
    return false;
  };
}

TEST(NetBar, TagsFromProcessLists) {
  const CompanyCheck none = Companies({});
  struct Case {
    std::vector<ProcessEntry> processes;
    const char16_t* tag;
  } cases[] = {
      {{{u"explorer.exe", 1}, {u"PavokeUpdate.exe", 2}}, u""},
      {{{u"Barclient.exe", 1}}, u"B0;20"},
      {{{u"ap.exe", 1}}, u"a2;10"},
      {{{u"ap.exe", 1}, {u"ap.exe", 2}}, u"a2a2;30"},
      {{{u"ap.exe", 1}, {u"clisvc.exe", 2}}, u"a2c8;30"},
      {{{u"cfgcli.exe", 7}, {u"barclient.exe", 8}}, u"c0b0;30"},
      {{{u"barclient.exe", 1}, {u"adsec.exe", 2}}, u"b0;20"},  // the first that counts ends it
      {{{u"8desk.exe", 1}, {u"\u7F51\u5427.exe", 2}, {u"vnc.exe", 3}}, u""},
      {{{u"WXWB.EXE", 1}}, u"W25;20"},
      {{{u"zujian.exe", 1}}, u"z0;20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NetBarTagOf(c.processes, none), c.tag);
  }
  EXPECT_EQ(NetBarTagOf({}, none), u"");
}

TEST(NetBar, CompanyRowsCountOnlyWithTheirCompany) {
  const CompanyCheck check = Companies({{7, u"\u667A\u591A\u79D1\u6280"}, {9, u"Other Ltd"}});
  EXPECT_EQ(NetBarTagOf({{u"cfgcli.exe", 7}}, check), u"c0;20");
  EXPECT_EQ(NetBarTagOf({{u"cfgcli.exe", 9}}, check), u"c0;10");
  // The wrong company leaves the first match at 10, and the second adds another 10 without
  // settling it.
  EXPECT_EQ(NetBarTagOf({{u"gamemenu.exe", 9}, {u"ids.exe", 3}}, check), u"g2i5;20");

  uint32_t seen = 0;
  int position = 99;
  EXPECT_FALSE(IsNetBar(seen, u"", 1, position, check));
  EXPECT_EQ(position, 99);
  EXPECT_FALSE(IsNetBar(seen, u"notepad.exe", 1, position, check));
  EXPECT_EQ(position, 99);
  EXPECT_FALSE(IsNetBar(seen, u"xclient.exe", 1, position, check));
  // The position is set although the answer is still false. `seen` carries the first match over to
  // the next call, which then returns true.
  EXPECT_EQ(position, 0);
  EXPECT_EQ(seen, 1u);
  EXPECT_TRUE(IsNetBar(seen, u"xclient.exe", 1, position, check));
}

TEST(NetBar, TheTableKeepsItsPositions) {
  EXPECT_TRUE(NetBarRows(u'v').empty());
  // The row index is part of the tag, as in "W25", so inserting or moving a row would change the
  // tags.
  EXPECT_EQ(NetBarRows(u'w').size(), 26u);
  EXPECT_EQ(NetBarRows(u'c').size(), 15u);
  EXPECT_EQ(NetBarRows(u'r').size(), 15u);
  EXPECT_EQ(std::u16string(NetBarRows(u'p')[13].name), u"pwnetbar.exe");
  EXPECT_EQ(std::u16string(NetBarRows(u'd')[0].company), u"\u7F51\u7BA1\u4E4B\u5BB6");
  EXPECT_EQ(NetBarRows(u'k')[3].flags, kNetBarActive | kNetBarCompany);
}

}  // namespace
}  // namespace pavoke::reporter
