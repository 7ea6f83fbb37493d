/*
 * Builds the table of texts in layers: each later source overwrites the keys it names and leaves
 * the rest alone. LoadStringTable drives this, taking the resource texts first, then the ini
 * entries, then the XML bundle in the folder that GetLCID chooses. System access goes through
 * StringSources, so the merging rules here make no Windows call themselves. When a language file
 * is missing or cannot be parsed, that is logged and the texts gathered so far stay in use.
 */
#include "reporter/common/report_strings.h"

#include "platform/utf.h"
#include "reporter/common/text_helpers.h"

namespace pavoke::reporter {
namespace {

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The folder without trailing '\' and '/', then the rest.
std::u16string UnderBase(std::u16string base, const std::u16string& rest) {
  while (!base.empty() && (base.back() == u'\\' || base.back() == u'/')) base.pop_back();
  // The rest must bring its own leading separator: "D:\app\/" and "\I18n\config.xml" join to
  // "D:\app\I18n\config.xml".
  return base + rest;
}

// As the C run time reads "%lu": white space, then digits.
std::optional<uint32_t> LcidText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // A sign or a letter in front gives nothing, while text after the digits is ignored: "2052x" is
  // 2052.
  if (i == text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Capping at each step keeps the product far below the 64-bit limit however many digits
    // follow; a number that is too large ends as UINT32_MAX.
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[i] - '0'), UINT32_MAX);
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

const std::vector<StringRow>& ReportStringRows() {
  static const std::vector<StringRow> rows = {
      {u"BR_APP_TITLE", 100},
      {u"BR_INVALIDCMDLINE", 101},
      {u"BR_DETAIL_SHOW", 102},
      {u"BR_DETAIL_HIDE", 103},
      {u"BR_FAIL_EXIT", 104},
      {u"BR_SERVER_URL", kServerUrlId},
      {u"BR_SEND_FAIL", 106},
      {u"BR_TIP1", 107},
      {u"BR_TIP2", 121},
      {u"BR_HELP", 108},
      {u"BR_CONTACT1", 109},
      {u"BR_SEND", 110},
      {u"BR_RESTART", 111},
      {u"BR_ASSIST", 112},
      {u"BR_KXACOUNT", 113},
      {u"BR_CONTACT2", 114},
      {u"BR_REASON", 115},
      {u"BR_OK", 116},
      {u"BR_ERROR_INFO", 117},
      {u"BR_HASH1", 118},
      {u"BR_HASH2", 126},
      {u"BR_UPDATE_FOR_BUG", 119},
      {u"BR_CTDOWNLOAD_FOR_BUG", 120},
      {u"BR_INPUTACCOUNT", 122},
      {u"BR_YES", 123},
      {u"BR_NO", 124},
      {u"BR_DMPING", 125},
      {u"BR_UPDATE_TITLE", 140},
      {u"BR_ERROR_MODULE", 128},
      {u"BR_MODULE_PATH", 129},
      {u"BR_MODULE_PRODUCT", 130},
      {u"BR_MODULE_COMPANY", 131},
  };
  return rows;
}

void LoadIniStrings(StringTable& table, const std::vector<std::u16string>& entries) {
  for (const std::u16string& raw : entries) {
    size_t begin = 0;
    size_t end = raw.size();
    while (begin < end && IsSpace(raw[begin])) ++begin;
    while (end > begin && IsSpace(raw[end - 1])) --end;
    const std::u16string entry = raw.substr(begin, end - begin);
    const size_t equals = entry.find(u'=');
    if (equals == std::u16string::npos) continue;
    // "BR_OK=a=b" stores "a=b", and "BR_OK=" stores an empty text. Of repeated keys the last one
    // wins, and keys outside ReportStringRows are added too.
    table[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
}

void LoadStringBundle(StringTable& table, const XmlNode& root) {
  for (const XmlNode& child : root.children) {
    const std::string* id = child.Attribute("id");
    // A child without text leaves the text of the earlier layers in place; the element's name does
    // not matter.
    if (id == nullptr || !child.text.has_value()) continue;
    table[platform::Utf8ToUtf16(*id)] = platform::Utf8ToUtf16(*child.text);
  }
}

uint32_t GetLCID(StringSources& sources) {
  if (const uint32_t block = sources.BlockLcid(); block != 0) {
    sources.Log(u"GetLCID: from arg " + DecimalText(uint64_t{block}));
    return block;
  }
  const std::optional<std::u16string> base = sources.BaseDir();
  if (!base.has_value()) {
    sources.Log(u"GetLCID: Get Base Dir fail!");
    return sources.SystemLcid();
  }
  const std::u16string path = UnderBase(*base, u"\\I18n\\config.xml");
  const std::optional<std::string> bytes = sources.ReadFile(path);
  if (!bytes.has_value()) {
    sources.Log(u"GetLCID: config not exist! " + path);
    return sources.SystemLcid();
  }
  const std::optional<XmlNode> root = ParseXml(*bytes);
  if (!root.has_value()) {
    sources.Log(u"GetLCID: Load File fail!");
    return sources.SystemLcid();
  }
  for (const XmlNode& child : root->children) {
    if (child.name != "locale") continue;
    const std::string* id = child.Attribute("id");
    if (id == nullptr) continue;
    // The first locale element with an id decides. An id without a leading number gives 0, which
    // is returned as it is, with no fallback to the system's language.
    const uint32_t lcid = LcidText(*id).value_or(0);
    sources.Log(u"GetLCID: from config " + DecimalText(uint64_t{lcid}));
    return lcid;
  }
  const uint32_t lcid = sources.SystemLcid();
  sources.Log(u"GetLCID: from default " + DecimalText(uint64_t{lcid}));
  return lcid;
}

StringTable LoadStringTable(StringSources& sources) {
  StringTable table;
  // This puts each known key in the table, so a key that no file overrides still has an entry.
  for (const StringRow& row : ReportStringRows()) table[row.key] = sources.Resource(row.id);
  LoadIniStrings(table, sources.IniEntries());

  if (const std::optional<std::u16string> base = sources.BaseDir(); !base.has_value()) {
    sources.Log(u"Load String Bundle: Get Base Dir fail!");
  } else {
    // The language id goes into the path in decimal, so 2052 gives
    // "\I18n\2052\BaseStringBundle.xml".
    const std::u16string path = UnderBase(
        *base, u"\\I18n\\" + DecimalText(uint64_t{GetLCID(sources)}) + u"\\BaseStringBundle.xml");
    const std::optional<std::string> bytes = sources.ReadFile(path);
    if (!bytes.has_value()) {
      sources.Log(u"Load String Bundle: no exist! " + path);
    } else if (const std::optional<XmlNode> root = ParseXml(*bytes); !root.has_value()) {
      sources.Log(u"Load String Bundle: Load File fail!");
    } else {
      LoadStringBundle(table, *root);
    }
  }
  // Neither file may send the reports elsewhere.
  table[u"BR_SERVER_URL"] = sources.Resource(kServerUrlId);
  return table;
}

}  // namespace pavoke::reporter
