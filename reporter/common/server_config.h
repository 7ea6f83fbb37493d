// The server configuration that comes back with the crash summary's acknowledgement: which log
// records to add to the details, the update and helper-tool offers and the full-dump rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pavoke::reporter {

struct LogFilter {
  std::string fn;   // module name to select, and the package entry's name
  uint32_t ct = 0;  // 1 to 999: the most records to take
  std::vector<std::string> dll;
  std::vector<std::string> hid;
  std::vector<std::string> addr;
};

// FLAG of the rules: 1 = for the accounts in UIN, 2 = for everyone; others make it invalid.
struct UpdateRule {
  int flag = 0;
  int ver = 0;  // major * 1000000 + minor * 10000 + build: offered below this version
  std::string msg;
  std::string chkmsg;
  std::string link;
  std::vector<uint32_t> uin;
};

struct AssistToolRule {
  int flag = 0;
  std::vector<uint32_t> uin;
};

struct FullDumpRule {
  int flag = 0;
  int regflag = 0;
  std::vector<uint32_t> uin;
};

inline constexpr uint32_t kSeenLogFilters = 1u << 0;
inline constexpr uint32_t kSeenUpdate = 1u << 1;
inline constexpr uint32_t kSeenAssistTool = 1u << 3;
inline constexpr uint32_t kSeenFullDump = 1u << 4;

// Texts longer than this are read as missing.
inline constexpr size_t kConfigTextLimit = 4096;

struct ReportConfig {
  int status = -1;
  uint32_t seen = 0;
  std::vector<LogFilter> log_filters;
  UpdateRule update;
  uint32_t pl = 0;
  AssistToolRule assist_tool;
  FullDumpRule full_dump;
};

// Fills the record from the acknowledgement's "Config" text and its "nRet". False for an
// empty text or one without a root element (the record then has its status and no seen bit).
bool ParseConfigInfo(ReportConfig& config, const char* text, int status);

// The offers of the report dialog, for the crashed program's account and version
// (major * 1000000 + minor * 10000 + build).
bool NeedUpdateForBug(const ReportConfig& config, uint32_t account, uint64_t version);
bool NeedAssistToolForBug(const ReportConfig& config, uint32_t account);
bool HasUpdateLink(const ReportConfig& config);

// Whether the full-dump registry flag is to be set, and its value.
bool NeedSetFDumpFlag(const ReportConfig& config, uint32_t account, int& regflag);

// Whether the filter's records belong in the details of this crash: a DLL named in the call
// stack, the crash hash, or the exception address ("%p" text).
bool IsValidLogFilter(const LogFilter& filter, const std::string& call_stack,
                      const std::u16string& crash_hash, const std::u16string& address_text);

}  // namespace pavoke::reporter
