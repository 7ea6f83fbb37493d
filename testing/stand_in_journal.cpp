/*
 * Splits each line at raw tabs and each field at its first '=', and unescapes only the resulting
 * pieces, so an escaped tab or line end stays inside its value. A journal that cannot be opened
 * gives an empty list. Picking out one event parses the whole file again on each call.
 */
#include "testing/stand_in_journal.h"

#include <fstream>
#include <sstream>

namespace pavoke::testing {

namespace {

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the end stays; an unknown escape such as \q gives q.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char c = text[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<JournalEntry> ReadJournal(const std::filesystem::path& path) {
  std::vector<JournalEntry> entries;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    JournalEntry entry;
    std::stringstream fields(line);
    std::string field;
    bool first = true;
    while (std::getline(fields, field, '\t')) {
      const size_t eq = field.find('=');
      if (eq == std::string::npos) {
        // A later field without '=' is dropped.
        if (first) entry.event = Unescape(field);
      } else {
        entry.fields[Unescape(field.substr(0, eq))] = Unescape(field.substr(eq + 1));
      }
      first = false;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<JournalEntry> JournalEvents(const std::filesystem::path& path,
                                        const std::string& event) {
  std::vector<JournalEntry> out;
  for (JournalEntry& e : ReadJournal(path)) {
    if (e.event == event) out.push_back(std::move(e));
  }
  return out;
}

}  // namespace pavoke::testing
