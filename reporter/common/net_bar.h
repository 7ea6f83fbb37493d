// Internet-cafe detection: a tag naming the running processes found in a table of cafe
// client, billing and management programs, with a score of the evidence.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pavoke::reporter {

inline constexpr uint32_t kNetBarActive = 1;
inline constexpr uint32_t kNetBarCompany = 2;  // counts only with the company in its version
inline constexpr uint32_t kNetBarSecond = 4;   // counts only after another such row was met

struct NetBarRow {
  uint32_t flags;
  const char16_t* name;
  const char16_t* company;
};

// The rows of the programs whose name starts with `letter` ('a' to 'z'), in table order.
std::vector<NetBarRow> NetBarRows(char16_t letter);

// Whether the process's executable company name contains the text.
using CompanyCheck = std::function<bool(uint32_t process_id, const std::u16string& company)>;

// Whether a process of this executable name counts as cafe software; `position` is the row's
// index in its letter's list, or -1 without a row.
bool IsNetBar(uint32_t& seen, const std::u16string& name, uint32_t process_id, int& position,
              const CompanyCheck& check_company);

struct ProcessEntry {
  std::u16string name;
  uint32_t process_id = 0;
};

// The tag over the processes in snapshot order: "<first letter><row>" for each matched
// process, then ";<score>" (10 for each that did not count, 20 for the first that did, which
// ends the scan). Empty when nothing matched.
std::u16string NetBarTagOf(const std::vector<ProcessEntry>& processes,
                           const CompanyCheck& check_company);

}  // namespace pavoke::reporter
