/*
 * Turns the server's XML text into a ReportConfig and answers the questions asked of it.
 * ParseConfigInfo walks the root's children and hands each rule section to its Read function,
 * which sets a seen bit only when the section is usable. The Need functions test that bit before
 * they look at the rule, so a section that was absent or had an invalid flag gives no offer. The
 * first usable section of a kind wins, while an unusable one can still be replaced by a later one.
 * IsValidLogFilter works on a single filter and does not look at the seen bits.
 */
#include "reporter/common/server_config.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/utf.h"
#include "reporter/common/report_log.h"
#include "reporter/common/text_helpers.h"
#include "reporter/common/xml_tree.h"

namespace pavoke::reporter {
namespace {

// As strtol with base 10: white space, a sign, the digits; no digits give 0. Values stop just
// beyond the 32-bit range, so that the callers can refuse them.
int64_t Wide64(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap is 4294967296, one past the largest account number, so AddAccount can tell an
    // overflow from a valid value. Capping at each step also keeps value * 10 within 64 bits for a
    // text of any length.
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{UINT32_MAX} + 1);
  }
  return negative ? -value : value;
}

// A 32-bit long as the rules hold it.
int64_t Decimal(const std::string& text) {
  // Values beyond the int range stop at its ends, so "3000000000" becomes 2147483647 and the
  // readers' casts to int lose nothing.
  return std::clamp<int64_t>(Wide64(text), INT_MIN, INT_MAX);
}

// An account number; out of range gives nothing.
void AddAccount(const std::string& text, std::vector<uint32_t>& list) {
  const int64_t value = Wide64(text);
  if (value >= 0 && value <= UINT32_MAX) list.push_back(static_cast<uint32_t>(value));
}

// The child's text, when it has one of a sensible length.
const std::string* TextOf(const XmlNode& child) {
  // The limit counts bytes, and exactly 4096 still passes. The returned pointer is into the node,
  // so it is good only while the tree lives.
  if (!child.text.has_value() || child.text->size() > kConfigTextLimit) return nullptr;
  return &*child.text;
}

bool ValidFlag(int flag) { return flag == 1 || flag == 2; }

// Flag 2 ignores the list; flag 1 with an empty list matches no account.
bool Listed(int flag, const std::vector<uint32_t>& uin, uint32_t account) {
  if (flag == 2) return true;
  return flag == 1 && std::find(uin.begin(), uin.end(), account) != uin.end();
}

std::string LowerBytes(std::string text) {
  for (char& c : text) {
    // Bytes of multi-byte UTF-8 characters lie outside A to Z and stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::u16string LowerUnits(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

std::u16string Wide(const std::string& utf8) { return platform::Utf8ToUtf16(utf8); }

void ReadLogFilters(const XmlNode& lc, ReportConfig& config) {
  config.log_filters.clear();
  // Each child is one filter, whatever its element name. A repeated FN or CT keeps its last value,
  // while DLL, HID and ADDR collect all of theirs.
  for (const XmlNode& item : lc.children) {
    LogFilter filter;
    int64_t ct = 0;
    for (const XmlNode& child : item.children) {
      const std::string* text = TextOf(child);
      if (text == nullptr) continue;
      if (child.name == "FN") {
        filter.fn = *text;
      } else if (child.name == "CT") {
        ct = Decimal(*text);
      } else if (child.name == "DLL") {
        filter.dll.push_back(*text);
      } else if (child.name == "HID") {
        filter.hid.push_back(*text);
      } else if (child.name == "ADDR") {
        filter.addr.push_back(*text);
      }
    }
    if (filter.fn.empty() || ct == 0) continue;
    // Brings the count into 1 to 999: 50 stays 50, while -1 and 1000 both become 999. Zero was
    // dropped above.
    filter.ct = ct < 0 || ct >= 1000 ? 999 : static_cast<uint32_t>(ct);
    config.log_filters.push_back(std::move(filter));
  }
  if (!config.log_filters.empty()) config.seen |= kSeenLogFilters;
}

void ReadUpdate(const XmlNode& re, ReportConfig& config) {
  UpdateRule rule;
  for (const XmlNode& child : re.children) {
    const std::string* text = TextOf(child);
    if (text == nullptr) continue;
    if (child.name == "FLAG") {
      rule.flag = static_cast<int>(Decimal(*text));
    } else if (child.name == "VER") {
      // A version below 0 would offer the update to every version, compared unsigned.
      rule.ver = static_cast<int>(std::max<int64_t>(Decimal(*text), 0));
    } else if (child.name == "MSG") {
      rule.msg = *text;
    } else if (child.name == "CHKMSG") {
      rule.chkmsg = *text;
    } else if (child.name == "LINK") {
      rule.link = *text;
    } else if (child.name == "UIN") {
      AddAccount(*text, rule.uin);
    }
  }
  // The rule is stored even with an invalid flag; the seen bit tells whether it counts.
  config.update = std::move(rule);
  if (ValidFlag(config.update.flag)) config.seen |= kSeenUpdate;
}

void ReadAssistTool(const XmlNode& ct, ReportConfig& config) {
  AssistToolRule rule;
  for (const XmlNode& child : ct.children) {
    const std::string* text = TextOf(child);
    if (text == nullptr) continue;
    if (child.name == "FLAG") {
      rule.flag = static_cast<int>(Decimal(*text));
    } else if (child.name == "UIN") {
      AddAccount(*text, rule.uin);
    }
  }
  config.assist_tool = std::move(rule);
  if (ValidFlag(config.assist_tool.flag)) config.seen |= kSeenAssistTool;
}

void ReadFullDump(const XmlNode& fdump, ReportConfig& config) {
  FullDumpRule rule;
  for (const XmlNode& child : fdump.children) {
    const std::string* text = TextOf(child);
    if (text == nullptr) continue;
    if (child.name == "FLAG") {
      rule.flag = static_cast<int>(Decimal(*text));
    } else if (child.name == "REGFLAG") {
      rule.regflag = static_cast<int>(Decimal(*text));
    } else if (child.name == "UIN") {
      AddAccount(*text, rule.uin);
    }
  }
  config.full_dump = std::move(rule);
  // The casts go through unsigned 32 bits, so a flag of -1 is logged as 4294967295.
  ReportLog(u"parse fdump flag " +
            DecimalText(static_cast<uint64_t>(uint32_t(config.full_dump.flag))) + u" regflag " +
            DecimalText(static_cast<uint64_t>(uint32_t(config.full_dump.regflag))));
  if (ValidFlag(config.full_dump.flag)) config.seen |= kSeenFullDump;
}

}  // namespace

bool ParseConfigInfo(ReportConfig& config, const char* text, int status) {
  config.status = status;
  // Cleared before anything can fail: a record used again may still hold rules from an earlier
  // text, and without the bits the Need functions ignore them.
  config.seen = 0;
  if (text == nullptr || *text == 0) {
    ReportLog(u"ParseConfigInfo: config information is empty!");
    return false;
  }
  // The configuration steers this crash's report (accounts, links, rules): its size only.
  ReportLog(u"ParseConfigInfo: " + DecimalText(uint64_t{std::strlen(text)}) + u" bytes");
  const std::optional<XmlNode> root = ParseXml(text);
  if (!root.has_value()) {
    ReportLog(u"ParseConfigInfo: root element is null!");
    return false;
  }
  for (const XmlNode& child : root->children) {
    if (child.name == "LC" && !(config.seen & kSeenLogFilters)) {
      ReadLogFilters(child, config);
    } else if (child.name == "RE" && !(config.seen & kSeenUpdate)) {
      ReadUpdate(child, config);
    } else if (child.name == "PL") {
      config.pl = 0;
    } else if (child.name == "CT" && !(config.seen & kSeenAssistTool)) {
      ReadAssistTool(child, config);
    } else if (child.name == "FDUMP" && !(config.seen & kSeenFullDump)) {
      ReadFullDump(child, config);
    }
  }
  return true;
}

bool NeedUpdateForBug(const ReportConfig& config, uint32_t account, uint64_t version) {
  // Version 1.2.345 is 1020345 and can get the offer when VER is 1020346 or more; an equal version
  // does not. The cast to unsigned relies on ReadUpdate keeping ver at 0 or above.
  return (config.seen & kSeenUpdate) &&
         version < uint64_t{static_cast<uint32_t>(config.update.ver)} &&
         Listed(config.update.flag, config.update.uin, account);
}

bool NeedAssistToolForBug(const ReportConfig& config, uint32_t account) {
  return (config.seen & kSeenAssistTool) &&
         Listed(config.assist_tool.flag, config.assist_tool.uin, account);
}

// Looks at the link alone; whether the offer applies to an account is for NeedUpdateForBug to
// answer.
bool HasUpdateLink(const ReportConfig& config) { return !config.update.link.empty(); }

bool NeedSetFDumpFlag(const ReportConfig& config, uint32_t account, int& regflag) {
  if (!(config.seen & kSeenFullDump)) {
    ReportLog(u"do not need set fdump flag 1");
    return false;
  }
  // Written whenever a rule was seen, even if the answer turns out false; otherwise the caller's
  // value is untouched.
  regflag = config.full_dump.regflag;
  if (config.full_dump.flag == 2) {
    ReportLog(u"need set fdump flag 1");
    return true;
  }
  if (config.full_dump.flag == 1) {
    if (Listed(1, config.full_dump.uin, account)) {
      ReportLog(u"need set fdump flag 2");
      return true;
    }
    ReportLog(u"do not need set fdump flag 3");
    return false;
  }
  ReportLog(u"do not need set fdump flag 2");
  return false;
}

bool IsValidLogFilter(const LogFilter& filter, const std::string& call_stack,
                      const std::u16string& crash_hash, const std::u16string& address_text) {
  const std::string stack = LowerBytes(call_stack);
  // One match of any kind is enough. A DLL matches anywhere inside the stack text, whereas hash
  // and address must be equal as a whole; ASCII case is ignored in all three. A filter without
  // conditions passes through the loops and is refused.
  for (const std::string& dll : filter.dll) {
    ReportLog(u"IsValidLogFilter: ModName[" + Wide(dll) + u"]");
    if (stack.find(LowerBytes(dll)) != std::string::npos) return true;
  }
  const std::u16string hash = LowerUnits(crash_hash);
  for (const std::string& hid : filter.hid) {
    const std::u16string wide = LowerUnits(Wide(hid));
    ReportLog(u"IsValidLogFilter: CrashInfo[" + wide + u"]");
    if (wide == hash) return true;
  }
  const std::u16string address = LowerUnits(address_text);
  for (const std::string& addr : filter.addr) {
    const std::u16string wide = LowerUnits(Wide(addr));
    ReportLog(u"IsValidLogFilter: ErrAdd[" + Wide(addr) + u"] [" + address_text + u"]");
    if (wide == address) return true;
  }
  ReportLog(u"GetDetail2: invalid filter. FilterName[" + Wide(filter.fn) + u"] LogCount[" +
            DecimalText(static_cast<uint64_t>(filter.ct)) + u"]");
  return false;
}

}  // namespace pavoke::reporter
