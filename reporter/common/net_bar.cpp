/*
 * Matches process names against the table rows of their first letter and builds the scored tag.
 * NetBarTagOf passes one `seen` flag through all its IsNetBar calls, so the processes must be
 * visited in a single pass and in order.
 */
#include "reporter/common/net_bar.h"

#include <new>

#include "reporter/common/report_log.h"
#include "reporter/common/text_helpers.h"

namespace pavoke::reporter {
namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

// Ignores the case of A to Z on both sides and needs the whole name to match, extension included.
bool SameName(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return i == a.size() && b[i] == 0;
}

}  // namespace

bool IsNetBar(uint32_t& seen, const std::u16string& name, uint32_t process_id, int& position,
              const CompanyCheck& check_company) {
  if (name.empty()) return false;
  const char16_t letter = Lower(name[0]);
  if (letter < u'a' || letter > u'z') return false;
  try {
    const std::vector<NetBarRow> rows = NetBarRows(letter);
    for (size_t i = 0; i < rows.size(); ++i) {
      const NetBarRow& row = rows[i];
      if (row.flags == 0 || row.name == nullptr) break;  // the end of the list
      if (!(row.flags & kNetBarActive) || !SameName(name, row.name)) continue;
      // Set before the checks below, so a row that matches by name but does not count is still
      // reported and earns its 10 points.
      position = static_cast<int>(i);
      if (row.flags & kNetBarCompany) {
        return row.company != nullptr && check_company &&
               check_company(process_id, std::u16string(row.company));
      }
      // The flag is shared by all letters: the first such row met just sets it, and the next one
      // counts, even if it is the same program running twice.
      if ((row.flags & kNetBarSecond) && seen == 0) {
        seen = 1;
        return false;
      }
      return true;
    }
  } catch (const std::exception&) {
    ReportLog(u"IsNetBar throw a exception");
  }
  return false;
}

std::u16string NetBarTagOf(const std::vector<ProcessEntry>& processes,
                           const CompanyCheck& check_company) {
  std::u16string tag;
  uint32_t score = 0;
  uint32_t seen = 0;
  for (const ProcessEntry& process : processes) {
    int position = -1;
    const bool counts = IsNetBar(seen, process.name, process.process_id, position, check_company);
    if (counts || position != -1) {
      tag += process.name[0];
      tag += DecimalText(static_cast<int64_t>(position));
      // With jw.exe and then jtclient.exe running, the first adds 10 and the second 20, which
      // gives "j2j1;30".
      score += counts ? 20 : 10;
    }
    if (counts) break;
  }
  if (score != 0) tag += u";" + DecimalText(uint64_t{score});
  return tag;
}

}  // namespace pavoke::reporter
