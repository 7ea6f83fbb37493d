// Every text the reporter shows, by "BR_" key: the Chinese texts of the reporter's own string
// table, overridden by "bugreport.ini" beside the reporter and then by the language bundle
// "I18n\<lcid>\BaseStringBundle.xml"; the report server's address cannot be overridden.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reporter/common/xml_tree.h"

namespace pavoke::reporter {

struct StringRow {
  const char16_t* key;
  uint32_t id;  // string-table resource id
};

inline constexpr uint32_t kServerUrlId = 105;

// The 32 keys in the order the table is built.
const std::vector<StringRow>& ReportStringRows();

using StringTable = std::map<std::u16string, std::u16string>;

// What building the table needs of the system.
class StringSources {
 public:
  virtual ~StringSources() = default;
  virtual std::u16string Resource(uint32_t id) = 0;
  // The entries of the "STRINGTABLE" section of "bugreport.ini" beside the reporter.
  virtual std::vector<std::u16string> IniEntries() = 0;
  // The folder the language files are under (see GetReportBaseDir); nothing without one.
  virtual std::optional<std::u16string> BaseDir() = 0;
  // The file's bytes; nothing when it does not exist.
  virtual std::optional<std::string> ReadFile(const std::u16string& path) = 0;
  virtual uint32_t BlockLcid() = 0;   // the crash block's language, 0 when it has none
  virtual uint32_t SystemLcid() = 0;  // GetSystemDefaultLCID
  virtual void Log(const std::u16string& line) = 0;
};

// "key=text" entries, trimmed at both ends, split at the first '='; others are skipped.
void LoadIniStrings(StringTable& table, const std::vector<std::u16string>& entries);
// The children of the bundle's first element with an "id" attribute and a text.
void LoadStringBundle(StringTable& table, const XmlNode& root);

// The language whose bundle is loaded: the block's, else "I18n\config.xml", else the system's.
uint32_t GetLCID(StringSources& sources);

// The resource texts, the ini file, the bundle, then the server address again.
StringTable LoadStringTable(StringSources& sources);

}  // namespace pavoke::reporter
