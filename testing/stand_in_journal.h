// Reading the journals that the stand-ins write: one line per event, tab-separated, an
// optional leading event name followed by key=value fields (\t, \n, \r and \\ escaped).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pavoke::testing {

struct JournalEntry {
  std::string event;
  std::map<std::string, std::string> fields;
  std::string at(const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  }
};

std::vector<JournalEntry> ReadJournal(const std::filesystem::path& path);
// The entries of one event, in order.
std::vector<JournalEntry> JournalEvents(const std::filesystem::path& path,
                                        const std::string& event);

}  // namespace pavoke::testing
