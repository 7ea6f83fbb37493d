/*
 * Builds the records for the three commands from ReportFields, and for CMD4 from the user's input
 * too. CMD3 and CMD4 start from the same common keys and add their own; CMD5 sets a shorter list
 * by itself. The map behind ReportRecord orders the keys, so the order of the Set calls does not
 * show in the text, and a later Set of the same key replaces the earlier value. Optional texts are
 * left out when empty rather than sent as empty values.
 */
#include "reporter/upload/report_record.h"

#include <cctype>
#include <climits>

#include "reporter/common/text_helpers.h"
#include "reporter/upload/payload_codec.h"

namespace pavoke::reporter {

std::string ReportRecord::Text() const {
  std::string text;
  for (const auto& [key, value] : pairs_) {
    // Each pair adds at least its "=", so text is empty only before the first one. Values are
    // joined as stored, with no escaping at this point.
    if (!text.empty()) text += '&';
    text += key;
    text += '=';
    text += value;
  }
  return text;
}

std::string ReportRecord::LogText() const {
  std::string text;
  for (const auto& [key, value] : pairs_) {
    if (!text.empty()) text += ' ';
    // A record with Cmd "3" and an AppName of 12 bytes gives "AppName(12) Cmd(1)".
    text += key + "(" + std::to_string(value.size()) + ")";
  }
  return text;
}

namespace {

std::string Number(uint32_t value) { return std::to_string(value); }

std::string Utf8(std::u16string_view text, int limit = INT_MAX) {
  return ToUtf8(text.data(), static_cast<ptrdiff_t>(text.size()), limit);
}

std::string Base64Text(std::u16string_view text, int limit) {
  // The limit counts the UTF-8 before encoding, so the value sent is longer: 512 bytes become 684
  // Base64 characters, and more once percent-encoded.
  return UrlEncodeBase64(Utf8(text, limit));
}

std::string ModuleName(const ReportFields& fields) {
  std::u16string lower = fields.restart_command_line;
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  // The whole command line has to match, in any ASCII case; with an argument behind the name the
  // first module is sent instead.
  if (lower == u"dorvelapp.exe") return Number(fields.block_word_48);
  return Utf8(fields.first_module);
}

std::string AppVersion(const ReportFields& fields) {
  // Up to 65535 * 10^6 + 65535 * 10^4 + 2^32 - 1: past 32 bits, never wrapped.
  return std::to_string(uint64_t{fields.version_major} * 1000000u +
                        uint64_t{fields.version_minor} * 10000u + fields.version_build);
}

std::string ToolVersion(const ReportFields& fields) {
  return fields.tool_version.empty() || fields.tool_version[0] == '\0' ? "4.2"
                                                                       : fields.tool_version;
}

// The keys CMD3 and CMD4 share.
void SetCommonKeys(ReportRecord& record, const ReportFields& fields, int command) {
  record.Set("AppName", Utf8(fields.app_name));
  record.Set("AppVer", AppVersion(fields));
  record.Set("Cmd", std::to_string(command));
  record.Set("CrashInfo", fields.crash_info);
  // Sends the low 32 bits: 0x7FF612345678 goes out as 305419896.
  record.Set("ErrAdd", Number(static_cast<uint32_t>(fields.exception_address)));
  if (fields.internal_mode && fields.host_name) {
    record.Set("HostName", Utf8(*fields.host_name));
  }
  record.Set("LCID", Number(fields.lcid));
  record.Set("MID", Number(fields.machine_id));
  record.Set("ModBaseAddr", fields.error_offset);
  record.Set("ModuleName", ModuleName(fields));
  // Keeps the low 16 bits: 0x040A08AE is sent as 2222.
  record.Set("OSBuildNo", Number(fields.os_build & 0xFFFF));
  record.Set("OSID", Number(fields.os_platform));
  record.Set("OSMajVer", Number(fields.os_major));
  record.Set("OSMinVer", Number(fields.os_minor));
  record.Set("ToolVer", ToolVersion(fields));
  record.Set("UIN", Number(fields.account_number));
  record.Set("UserAction", "0");
  record.Set("Version", "3");
}

}  // namespace

ReportRecord BuildCMD3(const ReportFields& fields) {
  ReportRecord record;
  SetCommonKeys(record, fields, 3);
  const std::string account = Utf8(fields.account_text, 60);
  if (!account.empty()) record.Set("Account", UrlEncodeBase64(account));
  // A tag takes precedence, so the fixed contact is sent only for a silent report without one.
  if (!fields.cafe_tag.empty()) {
    record.Set("Contact", Base64Text(fields.cafe_tag, 500));
  } else if (fields.silent) {
    record.Set("Contact", UrlEncodeBase64(std::string_view("a999;20")));
  }
  record.Set("Ext1", Number(fields.ext1));
  record.Set("Ext2", Number(fields.ext2));
  if (!fields.ext3.empty()) record.Set("Ext3", Base64Text(fields.ext3, 512));
  return record;
}

ReportRecord BuildCMD4(const ReportFields& fields, const DetailInput& input) {
  ReportRecord record;
  SetCommonKeys(record, fields, 4);
  std::u16string description;
  // The stem goes in front so that the 512-byte limit cuts the end of the user's words and not the
  // stem: "app_1" and "froze" give "[app_1]froze".
  if (!input.full_dump_stem.empty()) description = u"[" + input.full_dump_stem + u"]";
  description += input.description;
  if (!description.empty()) record.Set("UserDescription", Base64Text(description, 512));
  if (!input.account.empty()) record.Set("Account", Base64Text(input.account, 50));
  if (input.detail) {
    record.Set("detail1", Base64Text(input.crash_text, static_cast<int>(kDetailTextLimit)));
    // The mid dump's package has to be built before its size is known. Above 716800 bytes it is
    // replaced by the mini dump's, which is sent whatever its size. Without a package function, or
    // with an empty result, "detail2" is left out.
    std::string package = input.package ? input.package(true) : std::string();
    if (package.size() > kMidPackageLimit) package = input.package(false);
    if (!package.empty()) record.Set("detail2", UrlEncodeBase64(package));
  }
  return record;
}

ReportRecord BuildCMD5(const ReportFields& fields, const uint32_t (&actions)[5]) {
  ReportRecord record;
  record.Set("AppName", Utf8(fields.app_name));
  record.Set("AppVer", AppVersion(fields));
  record.Set("Cmd", "5");
  record.Set("MID", Number(fields.machine_id));
  record.Set("ToolVer", ToolVersion(fields));
  record.Set("UIN", Number(fields.account_number));
  for (int n = 0; n < 5; ++n) {
    if (actions[n] == 0xFFFFFFFFu) continue;
    // Keys count from 1, and the value is written as signed: 0xFFFFFFFE becomes "-2".
    record.Set("UserAction" + std::to_string(n + 1),
               std::to_string(static_cast<int32_t>(actions[n])));
  }
  record.Set("Version", "3");
  return record;
}

}  // namespace pavoke::reporter
