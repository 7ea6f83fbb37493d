/*
 * Checks how the table of interface texts is put together in layers: resources first, then ini
 * entries, then the language's bundle file, each replacing texts of the layer before. The server
 * address is the exception and keeps its resource text. The bundle's folder is named by a language
 * number taken from the block, else from config.xml, else from the system. FakeSources supplies
 * all inputs from memory and records the log.
 */
#include "reporter/common/report_strings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "reporter/common/text_helpers.h"

namespace pavoke::reporter {
namespace {

using ::testing::Contains;

// Resources "text<id>", the ini entries and files given by the test.
class FakeSources : public StringSources {
 public:
  std::vector<std::u16string> ini;
  // Without a value, the base folder can't be found.
  std::optional<std::u16string> base = u"C:\\Pavoke\\";
  // Keyed by full path, so the code under test must build exactly the same text, separators
  // included.
  std::map<std::u16string, std::string> files;
  // Zero means that the block names no language.
  uint32_t block_lcid = 0;
  std::vector<std::u16string> log;

  std::u16string Resource(uint32_t id) override { return u"text" + DecimalText(uint64_t{id}); }
  std::vector<std::u16string> IniEntries() override { return ini; }
  std::optional<std::u16string> BaseDir() override { return base; }
  std::optional<std::string> ReadFile(const std::u16string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  uint32_t BlockLcid() override { return block_lcid; }
  uint32_t SystemLcid() override { return 2052; }
  void Log(const std::u16string& line) override { log.push_back(line); }
};

std::string Bundle(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><strings>" + items + "</strings>";
}

TEST(ReportStrings, TheTableStartsFromTheResources) {
  FakeSources sources;
  const StringTable table = LoadStringTable(sources);
  // With no ini entries and no files, these are the keys the resources alone provide.
  EXPECT_EQ(table.size(), 32u);
  EXPECT_EQ(table.at(u"BR_OK"), u"text116");
  EXPECT_EQ(table.at(u"BR_UPDATE_TITLE"), u"text140");
  EXPECT_EQ(table.at(u"BR_MODULE_COMPANY"), u"text131");
  EXPECT_THAT(sources.log, Contains(u"GetLCID: config not exist! C:\\Pavoke\\I18n\\config.xml"));
  EXPECT_THAT(
      sources.log,
      Contains(u"Load String Bundle: no exist! C:\\Pavoke\\I18n\\2052\\BaseStringBundle.xml"));
}

// Spaces are trimmed around the whole entry but not around '=', so "BR_YES = Sure" sets the key
// "BR_YES " and leaves "BR_YES" alone. An entry without '=' is skipped.
TEST(ReportStrings, IniEntriesAreTakenAsTheyStand) {
  FakeSources sources;
  sources.ini = {u"BR_OK=Close", u"BR_YES = Sure", u"  BR_NO=Nope  ", u"no equals sign",
                 u"BR_SERVER_URL=http://elsewhere/"};
  const StringTable table = LoadStringTable(sources);
  EXPECT_EQ(table.at(u"BR_OK"), u"Close");
  EXPECT_EQ(table.at(u"BR_YES"), u"text123");  // "BR_YES " is another key
  EXPECT_EQ(table.at(u"BR_YES "), u" Sure");
  EXPECT_EQ(table.at(u"BR_NO"), u"Nope");
  EXPECT_EQ(table.at(u"BR_SERVER_URL"), u"text105");
  EXPECT_EQ(table.count(u"no equals sign"), 0u);
}

TEST(ReportStrings, TheBundleBeatsTheIniButNotTheServerAddress) {
  FakeSources sources;
  sources.ini = {u"BR_OK=FromIni", u"BR_NO=OnlyIni"};
  // Items without an id are skipped, and an empty item doesn't blank the text already there.
  sources.files[u"C:\\Pavoke\\I18n\\2052\\BaseStringBundle.xml"] = Bundle(
      "<s id=\"BR_OK\">\xE5\x85\xB3\xE9\x97\xAD</s><s id=\"BR_SERVER_URL\">http://x/</s>"
      "<s>no id</s><s id=\"BR_YES\"/>");
  const StringTable table = LoadStringTable(sources);
  EXPECT_EQ(table.at(u"BR_OK"), u"\u5173\u95ED");
  EXPECT_EQ(table.at(u"BR_NO"), u"OnlyIni");
  EXPECT_EQ(table.at(u"BR_YES"), u"text123");
  EXPECT_EQ(table.at(u"BR_SERVER_URL"), u"text105");
}

TEST(ReportStrings, TheBlocksLanguageBeatsTheConfiguration) {
  FakeSources sources;
  sources.files[u"C:\\Pavoke\\I18n\\config.xml"] =
      "<config><other id=\"1\"/><locale/><locale id=\"1041\"/><locale id=\"1033\"/></config>";
  // The first locale that has an id wins: the bare one is passed over, and 1033 comes too late.
  EXPECT_EQ(GetLCID(sources), 1041u);
  sources.block_lcid = 1033;
  EXPECT_EQ(GetLCID(sources), 1033u);
  sources.files[u"C:\\Pavoke\\I18n\\1033\\BaseStringBundle.xml"] = Bundle("<s id=\"BR_OK\">OK</s>");
  EXPECT_EQ(LoadStringTable(sources).at(u"BR_OK"), u"OK");
  EXPECT_THAT(sources.log, Contains(u"GetLCID: from arg 1033"));
}

TEST(ReportStrings, MissingOrBadLanguageFilesFallBack) {
  FakeSources sources;
  // With no base folder neither language file can be looked for, yet the table still has its
  // resource texts.
  sources.base.reset();
  EXPECT_EQ(GetLCID(sources), 2052u);
  EXPECT_EQ(LoadStringTable(sources).at(u"BR_OK"), u"text116");
  EXPECT_THAT(sources.log, Contains(u"Load String Bundle: Get Base Dir fail!"));

  FakeSources bad;
  // Trailing separators of both kinds are dropped before "\I18n" is added; otherwise the file
  // below would not be found.
  bad.base = u"C:\\Pavoke/\\";
  bad.files[u"C:\\Pavoke\\I18n\\config.xml"] = "<config><locale id=";
  EXPECT_EQ(GetLCID(bad), 2052u);
  EXPECT_THAT(bad.log, Contains(u"GetLCID: Load File fail!"));
  // Well-formed but without a locale: this ends in the system's language too, with a different log
  // line.
  bad.files[u"C:\\Pavoke\\I18n\\config.xml"] = "<config/>";
  EXPECT_EQ(GetLCID(bad), 2052u);
  EXPECT_THAT(bad.log, Contains(u"GetLCID: from default 2052"));
}

}  // namespace
}  // namespace pavoke::reporter
